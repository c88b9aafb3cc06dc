/*
 * Turns launch parameters into two text forms: a compact JSON object, and a line of name "value"
 * pairs. Both forms walk the same fixed table of fifteen text members, and both embed the
 * technical settings as the JSON text that WriteJsonData builds.
 */
#include "protocol/LaunchParameterCodec.h"

#include "protocol/JsonWriter.h"

#include <array>
#include <string_view>
#include <utility>

namespace LaunchParameterCodec {

namespace {

using TextMember = std::pair<std::string_view, const QString*>;

// The fifteen text members in the order both forms write them.
std::array<TextMember, 15> TextMembers(const ContentArgsData& a)
{
    // The pointers point into a, so the array must not outlive that ContentArgsData; both callers
    // use it only within one loop.
    return {{{"venueID", &a.VenueID},
             {"roomID", &a.RoomID},
             {"roomName", &a.RoomName},
             {"contentID", &a.ContentID},
             {"contentName", &a.ContentName},
             {"contentVersion", &a.ContentVersion},
             {"secretKey", &a.SecretKey},
             {"checkFrequency", &a.CheckFrequency},
             {"startTime", &a.StartTime},
             {"teamOriginID", &a.TeamOriginID},
             {"teamName", &a.TeamName},
             {"teamCount", &a.TeamCount},
             {"playerOriginID", &a.PlayerOriginID},
             {"playerNick", &a.PlayerNick},
             {"languageType", &a.LanguageType}}};
}

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::string WriteJsonData(const ContentArgsDataJsonData& d)
{
    // Each field goes through the Member overload for its type, so null strings and empty
    // optionals are left out and the members appear in exactly this order.
    JsonWriter w;
    w.BeginObject();
    w.Member("serverIP", d.ServerIP);
    w.Member("serverPort", d.ServerPort);
    w.Member("bridgeServerIP", d.BridgeServerIP);
    w.Member("bridgeServerPort", d.BridgeServerPort);
    w.Member("fileUpdateURL", d.FileUpdateURL);
    w.Member("telephone", d.Telephone);
    w.Member("iconLink", d.IconLink);
    w.Member("maxServerIP", d.MaxServerIP);
    w.Member("maxServerPort", d.MaxServerPort);
    w.Member("maxConfigUpdateURL", d.MaxConfigUpdateURL);
    w.Member("avatarResourceName", d.AvatarResourceName);
    w.Member("avatarSkinResourceName", d.AvatarSkinResourceName);
    w.Member("versionID", d.VersionID);
    w.Member("contentOffsetUrl", d.ContentOffsetUrl);
    w.Member("openingType", d.OpeningType);
    w.Member("stageName", d.StageName);
    w.Member("originX", d.OriginX);
    w.Member("originY", d.OriginY);
    w.Member("originRotation", d.OriginRotation);
    w.Member("netrole", d.Netrole);
    w.Member("gameLength", d.GameLength);
    w.Member("gameWidth", d.GameWidth);
    w.Member("gameDuration", d.GameDuration);
    w.EndObject();
    return w.Text();
}

QString ToApkArgs(const ContentArgsData& args)
{
    JsonWriter w;
    w.BeginObject();
    for (const auto& [name, value] : TextMembers(args)) {
        w.Member(name, *value);
    }
    // The receiver decodes this string and parses it again, so the settings
    // travel as text rather than as a nested object.
    w.Key("jsonData");
    w.String(FromUtf8(WriteJsonData(args.JsonData)));
    w.EndObject();
    return FromUtf8(w.Text());
}

QString ToExeArgs(const ContentArgsData& args)
{
    // The writer escapes every quote inside values, so only the structural
    // quotes of the settings' text get a backslash here.
    QString inner = FromUtf8(WriteJsonData(args.JsonData));
    inner.replace(QLatin1Char('"'), QStringLiteral("\\\""));

    QString out;
    bool first = true;
    for (const auto& [name, value] : TextMembers(args)) {
        if (!first) {
            out += QLatin1Char(' ');
        }
        first = false;
        out += QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
        out += QStringLiteral(" \"");
        // Unlike the package form, all fifteen members appear here; a null or empty value gives
        // name "".
        out += *value;
        out += QLatin1Char('"');
    }
    out += QStringLiteral(" jsonData ");
    out += inner;
    return out;
}

} // namespace LaunchParameterCodec
