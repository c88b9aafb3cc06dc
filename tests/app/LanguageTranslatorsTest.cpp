/*
 * Checks that LanguageTranslators installs Qt's and the console's catalogs for a locale and
 * replaces them on a later Install. It also checks that it removes them when destroyed and
 * installs nothing when its folders hold no catalogs. Each test reads texts back through the
 * application-wide translate call.
 */
#include "app/LanguageTranslators.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Goes through the application's installed translators, so results reflect whatever Install last
// put in place.
QString Translate(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// Qt's catalogs come with the system (qt6-translations-l10n); Qt's file
// dialog asks them for its button and label texts.
TEST(LanguageTranslatorsTest, ChineseGivesQtsDialogTextsInChinese)
{
    LanguageTranslators translators;
    // Install returns the names of the catalogs it found and loaded.
    const QStringList found = translators.Install(ConsoleLanguage());
    EXPECT_TRUE(found.contains(QStringLiteral("qtbase_zh_CN"))) << found.join(u',').toStdString();
    EXPECT_EQ(Translate("QPlatformTheme", "Open"), QStringLiteral("打开"));
    EXPECT_EQ(Translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    // Left in English by Qt's own catalog.
    EXPECT_EQ(Translate("FileDialog", "Filter"), QStringLiteral("文件类型"));
    EXPECT_EQ(Translate("FileDialog", "File name"), QStringLiteral("文件名"));
}

TEST(LanguageTranslatorsTest, AnotherLanguageReplacesTheTranslatorsAtRunTime)
{
    LanguageTranslators translators;
    translators.Install(ConsoleLanguage());
    ASSERT_EQ(Translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    // Installing a second language must remove the first one's translators, or the Chinese texts
    // would still win.
    translators.Install(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    EXPECT_EQ(Translate("FileDialog", "Filter"), QStringLiteral("Filter"));
    translators.Install(ConsoleLanguage());
    EXPECT_EQ(Translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

// Qt's texts are English already: English takes the console's catalog alone.
TEST(LanguageTranslatorsTest, EnglishTakesOnlyTheConsolesCatalog)
{
    LanguageTranslators translators;
    // Only the console's own catalog is loaded for English; no Qt catalog is listed.
    EXPECT_EQ(translators.Install(LanguageFromSetting(QStringLiteral("en"))),
              QStringList{QStringLiteral("quvan_en_US")});
    EXPECT_EQ(Translate("QPlatformTheme", "Open"), QStringLiteral("Open"));
    // The console's source texts are Chinese, so English needs its catalog to translate them.
    EXPECT_EQ(Translate("MainWindow", "配置"), QStringLiteral("Settings"));
}

TEST(LanguageTranslatorsTest, EndingRemovesTheTranslators)
{
    {
        LanguageTranslators translators;
        translators.Install(ConsoleLanguage());
        ASSERT_EQ(Translate("QPlatformTheme", "Open"), QStringLiteral("打开"));
    }
    // Leaving the scope destroys the translators, and both Qt's and the form's texts fall back to
    // the source strings.
    EXPECT_EQ(Translate("QPlatformTheme", "Open"), QStringLiteral("Open"));
    EXPECT_EQ(Translate("FileDialog", "Filter"), QStringLiteral("Filter"));
}

TEST(LanguageTranslatorsTest, WithoutQtsCatalogsTheTextsStayAsWritten)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Both folders given are empty, so no catalog can be found and Install returns an empty list.
    LanguageTranslators translators(empty.path(), empty.path());
    EXPECT_TRUE(translators.Install(ConsoleLanguage()).isEmpty());
    EXPECT_EQ(Translate("QPlatformTheme", "Open"), QStringLiteral("Open"));
}

} // namespace
