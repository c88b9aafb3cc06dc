#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <vector>

class QQmlEngine;

// The language the console speaks to its operator: Chinese, the language of
// its source texts.
QLocale ConsoleLanguage();
// The language a "Language" member of the settings names: "en" is English,
// anything else the console's own Chinese.
QLocale LanguageFromSetting(const QString& language);

// The translators of one language: the console's own texts and Qt's (the
// buttons and labels of the toolkit's file dialog, which Qt draws in its
// own words). Installing another language replaces them, and the views
// given are retranslated (Qt 6.4's engines do not follow a change of
// translators by themselves). UI thread only.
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
    // retranslates views when given, and returns the names of the catalogs
    // found. None found is no failure: the texts then stay as written (the
    // console's Chinese, Qt's English). Texts Qt set from C++ when a dialog
    // was made (its standard buttons) keep their language until it is made again.
    QStringList Install(const QLocale& language, QQmlEngine* views = nullptr);

    // Where Qt keeps its catalogs on this system.
    static QString QtTranslationsFolder();

private:
    void RemoveAll();

    QString m_qtFolder;
    QString m_consoleFolder;
    std::vector<std::unique_ptr<QTranslator>> m_installed;
};
