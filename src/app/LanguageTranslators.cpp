#include "app/LanguageTranslators.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QQmlEngine>

#include <array>
#include <cstring>

namespace {

// Qt's catalogs with texts the console shows: the standard buttons (qtbase)
// and the Qt Quick dialogs (qtdeclarative).
constexpr std::array<const char*, 2> kQtCatalogs = {"qtbase", "qtdeclarative"};
const QString kConsoleCatalog = QStringLiteral("quvan");

struct MissingText
{
    const char* context;
    const char* source;
    const char* chinese;
};

// Texts of Qt's file dialog that Qt 6.4's own Chinese catalog leaves in
// English.
constexpr std::array<MissingText, 2> kMissingChinese = {{
    {"FileDialog", "Filter", "文件类型"},
    {"FileDialog", "File name", "文件名"},
}};

// Supplies the Chinese of the few Qt texts Qt's own catalog lacks; Qt's
// catalog, installed after it, is asked first.
class MissingQtTextsTranslator final : public QTranslator
{
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        for (const MissingText& text : kMissingChinese) {
            if (context && sourceText && std::strcmp(context, text.context) == 0 &&
                std::strcmp(sourceText, text.source) == 0) {
                return QString::fromUtf8(text.chinese);
            }
        }
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

QLocale ConsoleLanguage()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QLocale LanguageFromSetting(const QString& language)
{
    if (language == QLatin1String("en")) {
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
    return ConsoleLanguage();
}

LanguageTranslators::LanguageTranslators(QString qtFolder, QString consoleFolder)
    : m_qtFolder(std::move(qtFolder)), m_consoleFolder(std::move(consoleFolder))
{
}

LanguageTranslators::~LanguageTranslators()
{
    RemoveAll();
}

QString LanguageTranslators::QtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QStringList LanguageTranslators::Install(const QLocale& language, QQmlEngine* views)
{
    RemoveAll();
    QStringList found;
    // Installed first, asked last: the console's own texts win over Qt's,
    // and Qt's over the supplement.
    if (language.language() == QLocale::Chinese) {
        m_installed.push_back(std::make_unique<MissingQtTextsTranslator>());
    }
    const auto load = [&](const QString& catalog, const QString& folder) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(language, catalog, QStringLiteral("_"), folder)) {
            found.append(catalog + QLatin1Char('_') + language.name());
            m_installed.push_back(std::move(translator));
        }
    };
    // Qt's own texts are English: an English console needs none of its catalogs.
    if (language.language() != QLocale::English) {
        for (const char* catalog : kQtCatalogs) {
            load(QString::fromLatin1(catalog), m_qtFolder);
        }
    }
    load(kConsoleCatalog, m_consoleFolder);
    for (const auto& translator : m_installed) {
        QCoreApplication::installTranslator(translator.get());
    }
    if (views) {
        views->retranslate();
    }
    return found;
}

void LanguageTranslators::RemoveAll()
{
    for (const auto& translator : m_installed) {
        QCoreApplication::removeTranslator(translator.get());
    }
    m_installed.clear();
}
