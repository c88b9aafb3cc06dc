/*
 * Compares LaunchParameterCodec's three outputs for one sample launch against fixed expected text.
 * WriteJsonData gives the compact settings object, ToApkArgs gives the package form that nests it
 * as an escaped string, and ToExeArgs gives name and quoted value pairs. A parse of the package
 * form checks that it reads back. A launch with every text member absent pins the executable
 * form's fixed characters.
 */
#include "protocol/LaunchParameterCodec.h"

#include "protocol/JsonReading.h"

#include <gtest/gtest.h>

namespace {

// A launch with a Chinese room name, a quote in the telephone number, an
// absent player id and avatar skin, and empty player nickname and avatar.
ContentArgsData SampleArgs()
{
    ContentArgsDataJsonData json;
    json.ServerIP = QStringLiteral("127.0.0.1");
    json.ServerPort = 9258;
    json.BridgeServerIP = QStringLiteral("127.0.0.1");
    json.BridgeServerPort = 7799;
    json.FileUpdateURL = QStringLiteral("");
    json.Telephone = QStringLiteral("13\"8");
    json.IconLink = QStringLiteral("127.0.0.1/xxx");
    json.MaxServerIP = QStringLiteral("127.0.0.1");
    json.MaxServerPort = 8000;
    json.MaxConfigUpdateURL = QStringLiteral("http://127.0.0.1:8000/test/manifest.json");
    json.AvatarResourceName = QStringLiteral("");
    // A null QString, unlike the empty strings here, is left out of both JSON forms.
    json.AvatarSkinResourceName = QString();
    json.OriginX = 1.5f;
    json.OriginY = 0.0f;
    json.OriginRotation = 90.0f;
    json.Netrole = QStringLiteral("server");
    json.GameLength = 10.0f;
    json.GameWidth = 8.25f;
    json.GameDuration = 100.0f;

    ContentArgsData args;
    args.VenueID = QStringLiteral("16944704615612511");
    args.RoomID = QStringLiteral("12345");
    args.RoomName = QString::fromUtf8("房间A");
    args.ContentID = QStringLiteral("777");
    args.ContentName = QStringLiteral("Demo");
    args.ContentVersion = QStringLiteral("1.0.0");
    args.SecretKey = QStringLiteral("PA1");
    args.CheckFrequency = QStringLiteral("-1");
    args.StartTime = QStringLiteral("3600");
    args.TeamOriginID = QStringLiteral("1");
    args.TeamName = QStringLiteral("T-1");
    args.TeamCount = QStringLiteral("2");
    // Null, so the package form leaves it out while the executable form writes it as "".
    args.PlayerOriginID = QString();
    args.PlayerNick = QStringLiteral("");
    args.LanguageType = QStringLiteral("zh");
    args.JsonData = json;
    return args;
}

TEST(LaunchParameterCodecTest, JsonDataIsCompactInTableOrderWithoutAbsentMembers)
{
    EXPECT_EQ(
        LaunchParameterCodec::WriteJsonData(SampleArgs().JsonData),
        R"GOLD({"serverIP":"127.0.0.1","serverPort":9258,"bridgeServerIP":"127.0.0.1","bridgeServerPort":7799,"fileUpdateURL":"","telephone":"13\u00228","iconLink":"127.0.0.1/xxx","maxServerIP":"127.0.0.1","maxServerPort":8000,"maxConfigUpdateURL":"http://127.0.0.1:8000/test/manifest.json","avatarResourceName":"","originX":1.5,"originY":0,"originRotation":90,"netrole":"server","gameLength":10,"gameWidth":8.25,"gameDuration":100})GOLD");
}

TEST(LaunchParameterCodecTest, PackageFormEndsWithJsonDataAsEscapedString)
{
    EXPECT_EQ(
        LaunchParameterCodec::ToApkArgs(SampleArgs()).toStdString(),
        R"GOLD({"venueID":"16944704615612511","roomID":"12345","roomName":"\u623F\u95F4A","contentID":"777","contentName":"Demo","contentVersion":"1.0.0","secretKey":"PA1","checkFrequency":"-1","startTime":"3600","teamOriginID":"1","teamName":"T-1","teamCount":"2","playerNick":"","languageType":"zh","jsonData":"{\u0022serverIP\u0022:\u0022127.0.0.1\u0022,\u0022serverPort\u0022:9258,\u0022bridgeServerIP\u0022:\u0022127.0.0.1\u0022,\u0022bridgeServerPort\u0022:7799,\u0022fileUpdateURL\u0022:\u0022\u0022,\u0022telephone\u0022:\u002213\\u00228\u0022,\u0022iconLink\u0022:\u0022127.0.0.1/xxx\u0022,\u0022maxServerIP\u0022:\u0022127.0.0.1\u0022,\u0022maxServerPort\u0022:8000,\u0022maxConfigUpdateURL\u0022:\u0022http://127.0.0.1:8000/test/manifest.json\u0022,\u0022avatarResourceName\u0022:\u0022\u0022,\u0022originX\u0022:1.5,\u0022originY\u0022:0,\u0022originRotation\u0022:90,\u0022netrole\u0022:\u0022server\u0022,\u0022gameLength\u0022:10,\u0022gameWidth\u0022:8.25,\u0022gameDuration\u0022:100}"})GOLD");
}

TEST(LaunchParameterCodecTest, ExecutableFormKeepsValuesRawAndBackslashesStructuralQuotes)
{
    EXPECT_EQ(
        LaunchParameterCodec::ToExeArgs(SampleArgs()),
        QString::fromUtf8(
            R"GOLD(venueID "16944704615612511" roomID "12345" roomName "房间A" contentID "777" contentName "Demo" contentVersion "1.0.0" secretKey "PA1" checkFrequency "-1" startTime "3600" teamOriginID "1" teamName "T-1" teamCount "2" playerOriginID "" playerNick "" languageType "zh" jsonData {\"serverIP\":\"127.0.0.1\",\"serverPort\":9258,\"bridgeServerIP\":\"127.0.0.1\",\"bridgeServerPort\":7799,\"fileUpdateURL\":\"\",\"telephone\":\"13\u00228\",\"iconLink\":\"127.0.0.1/xxx\",\"maxServerIP\":\"127.0.0.1\",\"maxServerPort\":8000,\"maxConfigUpdateURL\":\"http://127.0.0.1:8000/test/manifest.json\",\"avatarResourceName\":\"\",\"originX\":1.5,\"originY\":0,\"originRotation\":90,\"netrole\":\"server\",\"gameLength\":10,\"gameWidth\":8.25,\"gameDuration\":100})GOLD"));
}

TEST(LaunchParameterCodecTest, PackageFormReadsBackWithTheSettingsAsText)
{
    const auto outer = JsonReading::Parse(LaunchParameterCodec::ToApkArgs(SampleArgs()).toUtf8());
    ASSERT_TRUE(outer.is_object());
    // The last member is the settings text, which starts with the inner object's opening brace.
    EXPECT_EQ(outer.back().get<std::string>().front(), '{');
    EXPECT_EQ((std::prev(outer.end())).key(), "jsonData");
    EXPECT_FALSE(outer.contains("playerOriginID"));
    EXPECT_EQ(outer["roomName"].get<std::string>(), "房间A");
    // The settings string must be parsed a second time to reach the inner members, and there the
    // telephone number's quote is restored.
    const auto inner = JsonReading::Parse(outer["jsonData"].get<std::string>());
    EXPECT_EQ(inner["telephone"].get<std::string>(), "13\"8");
    EXPECT_FALSE(inner.contains("avatarSkinResourceName"));
    // None of these names may appear in the inner object when the sample leaves them unset.
    for (const char* neverFilled : {"versionID", "contentOffsetUrl", "openingType", "stageName"}) {
        EXPECT_FALSE(inner.contains(neverFilled)) << neverFilled;
    }
}

TEST(LaunchParameterCodecTest, ExecutableFormHas221FixedCharacters)
{
    ContentArgsData args; // every text member absent
    const QString exe = LaunchParameterCodec::ToExeArgs(args);
    // The expected tail is rebuilt the way the executable form writes it, with a backslash before
    // each quote of the compact object.
    QString inner = QString::fromStdString(LaunchParameterCodec::WriteJsonData(args.JsonData));
    inner.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    ASSERT_TRUE(exe.endsWith(inner));
    // The 15 names before jsonData total 152 characters. Each is followed by a blank, two quotes
    // and a blank, adding 60 for 212, and "jsonData " adds 9, giving 221.
    EXPECT_EQ(exe.size() - inner.size(), 221);
    EXPECT_TRUE(exe.startsWith(QStringLiteral("venueID \"\" roomID \"\" ")));
    EXPECT_TRUE(exe.contains(QStringLiteral(" languageType \"\" jsonData {")));
}

} // namespace
