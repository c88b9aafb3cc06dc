/*
 * Edits settings through ConfigViewModel over a real SettingsService and checks that setting.json
 * is written in one exact text form and reads back unchanged. Before each case, SetUp writes
 * kStoredFile into a temporary folder. The case's edit then runs and Save writes the file.
 * ExpectedFile builds the text the file must hold by splicing the case's member lines into the
 * stored text. The written bytes must have no byte-order mark, only CRLF line ends, and exactly
 * that text. A second SettingsService then loads the file, and its record and a new view model
 * must match what was saved.
 */
#include "services/SettingsService.h"
#include "support/FolderAt.h"
#include "support/QtPrinters.h"
#include "viewmodels/ConfigViewModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

// What the operator types in the configuration panel reaches setting.json in
// the file's exact form and reads back to the same values.
namespace {

// A stored file whose members the panel does not edit hold non-default
// values, so a save that lost or reset one of them shows.
const QByteArray kStoredFile = "{\r\n"
                               "  \"ContentName\": \"\\u661F\\u9645\",\r\n"
                               "  \"LogicServerIP\": \"10.0.0.2\",\r\n"
                               "  \"LogicServerPort\": 9258,\r\n"
                               "  \"BridgeServerIP\": \"10.0.0.3\",\r\n"
                               "  \"BridgeServerPort\": 7799,\r\n"
                               "  \"FileUpdateURL\": \"http://10.0.0.4/update\",\r\n"
                               "  \"MaxServerIP\": \"10.0.0.5\",\r\n"
                               "  \"MaxServerPort\": 8001,\r\n"
                               "  \"MaxConfigUpdateURL\": \"http://10.0.0.5/manifest.json\",\r\n"
                               "  \"ContentExecutablePath\": \"\",\r\n"
                               "  \"ProcessName\": \"\",\r\n"
                               "  \"PackageName\": \"com.venue.game\",\r\n"
                               "  \"IsCheckData\": true,\r\n"
                               "  \"OriginX\": 0,\r\n"
                               "  \"OriginY\": 0,\r\n"
                               "  \"OriginRotation\": 0,\r\n"
                               "  \"GameLength\": 10,\r\n"
                               "  \"GameWidth\": 10,\r\n"
                               "  \"GameDuration\": 90,\r\n"
                               "  \"MapFilePath\": \"\",\r\n"
                               "  \"AvatarResourceName\": \"\",\r\n"
                               "  \"AvatarSkinResourceName\": \"\"\r\n"
                               "}";

// One parameter. name labels the generated test and its printout, and edit changes the view model
// before Save.
struct SaveCase
{
    const char* name;
    // Runs on a view model built over the freshly loaded stored file, so any property it leaves
    // alone still holds the stored value.
    std::function<void(ConfigViewModel&)> edit;
    // The member lines the edit changes, as they must stand in the file.
    std::vector<std::pair<QByteArray, QByteArray>> lines;
    // Found by gtest through argument-dependent lookup, so a failing case prints as its name
    // instead of a byte dump.
    friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

// kStoredFile with the given member lines replaced.
QByteArray ExpectedFile(const std::vector<std::pair<QByteArray, QByteArray>>& lines)
{
    // Splitting on '\n' leaves each piece's trailing '\r' in place. Each member line therefore
    // ends in ",\r", except the last member, which ends in "\r"; the closing brace has no line
    // end.
    QList<QByteArray> fileLines = kStoredFile.split('\n');
    for (const auto& [member, value] : lines) {
        // The closing quote after the name makes the match exact: LogicServerIP cannot match the
        // LogicServerPort line.
        const QByteArray prefix = "  \"" + member + "\": ";
        bool found = false;
        for (QByteArray& line : fileLines) {
            if (line.startsWith(prefix)) {
                // A line not ending in ",\r" is the last member, which has no comma, and the
                // rebuilt line keeps whichever ending it had. For example,
                // {"BridgeServerPort","7801"} gives the line with 7801 followed by ",\r".
                const bool last = !line.endsWith(",\r");
                line = prefix + value + (last ? "\r" : ",\r");
                found = true;
            }
        }
        // A listed member missing from the stored file fails the case and is named, so a mistyped
        // member cannot pass as an unchanged file.
        EXPECT_TRUE(found) << member.constData();
    }
    // Joining with '\n' restores CRLF everywhere, because each piece kept its '\r'.
    return fileLines.join('\n');
}

class ConfigSaveFormatTest : public ::testing::TestWithParam<SaveCase>
{
protected:
    // Writes the stored file before any test body builds a SettingsService, so every case starts
    // from the same bytes.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kStoredFile);
    }
    QString Path() const { return QDir(m_dir.path()).filePath(QStringLiteral("setting.json")); }
    // An unreadable file yields an empty array, which then fails the exact comparison instead of
    // stopping the test.
    QByteArray FileBytes() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    // Declared after m_dir, so the temporary folder exists when this initializer reads its path.
    std::shared_ptr<FolderAt> m_folders = std::make_shared<FolderAt>(m_dir.path());
    std::shared_ptr<NoAdapters> m_adapters = std::make_shared<NoAdapters>();
};

TEST_P(ConfigSaveFormatTest, SaveWritesTheExactFileAndReadsBackToTheSameValues)
{
    const SaveCase& c = GetParam();
    SettingsService settings(m_adapters, m_folders);
    // Empty program folder and empty map-reload callback; only the written file matters here.
    ConfigViewModel vm(settings, QString(), {});
    c.edit(vm);
    vm.Save();

    const QByteArray bytes = FileBytes();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Equal counts of '\n' and CRLF mean no bare LF line end was written anywhere.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    // Whole-text equality: members the panel does not edit keep their value, order and layout, and
    // edited members appear in the exact escaped form listed.
    EXPECT_EQ(QString::fromUtf8(bytes), QString::fromUtf8(ExpectedFile(c.lines)));

    // A fresh service reads what was just written; its record must equal the one saved, so the
    // escapes round-trip.
    SettingsService reloaded(m_adapters, m_folders);
    ASSERT_NE(reloaded.Setting(), nullptr);
    EXPECT_TRUE(*reloaded.Setting() == *settings.Setting());
    ConfigViewModel reopened(reloaded, QString(), {});
    EXPECT_EQ(reopened.BridgeServerIP(), vm.BridgeServerIP());
    EXPECT_EQ(reopened.BridgeServerPort(), vm.BridgeServerPort());
    EXPECT_EQ(reopened.LogicServerIP(), vm.LogicServerIP());
    EXPECT_EQ(reopened.LogicServerPort(), vm.LogicServerPort());
    EXPECT_EQ(reopened.GameLength(), vm.GameLength());
    EXPECT_EQ(reopened.GameWidth(), vm.GameWidth());
    EXPECT_EQ(reopened.OriginX(), vm.OriginX());
    EXPECT_EQ(reopened.OriginY(), vm.OriginY());
    EXPECT_EQ(reopened.OriginRotation(), vm.OriginRotation());
    EXPECT_EQ(reopened.MapFilePath(), vm.MapFilePath());
    EXPECT_EQ(reopened.ContentPath(), vm.ContentPath());
    EXPECT_EQ(reopened.ProcessName(), vm.ProcessName());
    EXPECT_EQ(reopened.PackageName(), vm.PackageName());
    EXPECT_EQ(reopened.AvatarResourceName(), vm.AvatarResourceName());
    EXPECT_EQ(reopened.AvatarSkinResourceName(), vm.AvatarSkinResourceName());
}

// The final lambda names each generated test after its case, so failures read as, for example,
// Typed/ConfigSaveFormatTest.Backslashes.
INSTANTIATE_TEST_SUITE_P(
    Typed, ConfigSaveFormatTest,
    ::testing::Values(SaveCase{"Unchanged", [](ConfigViewModel&) {}, {}},
                      SaveCase{"BridgePort",
                               [](ConfigViewModel& vm) { vm.SetBridgeServerPort(7801); },
                               {{"BridgeServerPort", "7801"}}},
                      SaveCase{"Addresses",
                               [](ConfigViewModel& vm) {
                                   vm.SetBridgeServerIP(QStringLiteral("192.168.31.40"));
                                   vm.SetLogicServerIP(QStringLiteral("192.168.31.41"));
                                   // 65535 is the highest port, and it must be written as a plain
                                   // number.
                                   vm.SetLogicServerPort(65535);
                               },
                               {{"BridgeServerIP", "\"192.168.31.40\""},
                                {"LogicServerIP", "\"192.168.31.41\""},
                                {"LogicServerPort", "65535"}}},
                      SaveCase{"ChineseNames",
                               [](ConfigViewModel& vm) {
                                   vm.SetAvatarResourceName(QStringLiteral("角色_甲"));
                                   vm.SetAvatarSkinResourceName(QStringLiteral("皮肤·红"));
                               },
                               {{"AvatarResourceName", R"("\u89D2\u8272_\u7532")"},
                                {"AvatarSkinResourceName", R"("\u76AE\u80A4\u00B7\u7EA2")"}}},
                      SaveCase{"QuotesAndMarkup",
                               [](ConfigViewModel& vm) {
                                   vm.SetPackageName(QStringLiteral("com.\"q\".game"));
                                   vm.SetProcessName(QStringLiteral("<a>&'b'+`c`"));
                               },
                               {{"PackageName", R"("com.\u0022q\u0022.game")"},
                                {"ProcessName", R"("\u003Ca\u003E\u0026\u0027b\u0027\u002B\u0060c\u0060")"}}},
                      SaveCase{"Backslashes",
                               [](ConfigViewModel& vm) {
                                   vm.SetContentPath(QStringLiteral("D:\\QUVAN\\Server\\GameServer.exe"));
                                   vm.SetMapFilePath(QStringLiteral("D:\\地图\\场馆.obj"));
                               },
                               {{"ContentExecutablePath", R"("D:\\QUVAN\\Server\\GameServer.exe")"},
                                {"MapFilePath", R"("D:\\\u5730\u56FE\\\u573A\u9986.obj")"}}},
                      SaveCase{"NegativeAndFractionalPlacement",
                               [](ConfigViewModel& vm) {
                                   // Floats are expected in their shortest decimal form: -0.1f and
                                   // 0.3f must appear as -0.1 and 0.3, not as longer expansions.
                                   vm.SetOriginX(-3.75f);
                                   vm.SetOriginY(-0.1f);
                                   vm.SetOriginRotation(359.5f);
                                   vm.SetGameLength(12.25f);
                                   vm.SetGameWidth(0.3f);
                               },
                               {{"OriginX", "-3.75"},
                                {"OriginY", "-0.1"},
                                {"OriginRotation", "359.5"},
                                {"GameLength", "12.25"},
                                {"GameWidth", "0.3"}}},
                      SaveCase{"EmptiedTexts",
                               [](ConfigViewModel& vm) {
                                   // A null QString and an empty literal must both be written as
                                   // an empty JSON string.
                                   vm.SetPackageName(QString());
                                   vm.SetBridgeServerIP(QStringLiteral(""));
                               },
                               {{"PackageName", "\"\""}, {"BridgeServerIP", "\"\""}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
