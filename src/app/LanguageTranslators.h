#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <vector>

// The language the console speaks to its operator: Chinese, the language of
// its source texts.
QLocale ConsoleLanguage();

// The translators of one language: the console's own texts and Qt's (the
// buttons and labels of the toolkit's file dialog, which Qt draws in its
// own words). Installing another language replaces them; the application
// then announces the change, on which a QQmlApplicationEngine retranslates
// its views (another engine needs QQmlEngine::retranslate()). UI thread only.
class LanguageTranslators final
{
public:
    // qtFolder holds Qt's catalogs (qtbase_zh_CN.qm, …); consoleFolder the
    // console's own (quvan_en.qm, …).
    explicit LanguageTranslators(QString qtFolder = QtTranslationsFolder(),
                                 QString consoleFolder = QStringLiteral(":/i18n"));
    ~LanguageTranslators();
    LanguageTranslators(const LanguageTranslators&) = delete;
    LanguageTranslators& operator=(const LanguageTranslators&) = delete;

    // Installs the translators of language, replacing those installed before,
    // and returns the names of the catalogs found. None found is no failure:
    // the texts then stay as written (the console's Chinese, Qt's English).
    QStringList Install(const QLocale& language);

    // Where Qt keeps its catalogs on this system.
    static QString QtTranslationsFolder();

private:
    void RemoveAll();

    QString m_qtFolder;
    QString m_consoleFolder;
    std::vector<std::unique_ptr<QTranslator>> m_installed;
};
