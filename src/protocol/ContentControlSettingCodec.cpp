/*
 * Turns the settings record into JSON members in a fixed order, and reads it back member by member
 * through JsonReading. A missing member keeps the default-constructed value. Float members are
 * checked against the 32-bit float range before they are narrowed, and FloorViewPort must lie
 * between 1 and 65535. The members from FloorViewEnabled on are written only when they differ from
 * their defaults. Because reading starts from a default record, a file that leaves them out reads
 * back as the same record.
 */
#include "protocol/ContentControlSettingCodec.h"

#include "protocol/JsonReading.h"
#include "protocol/JsonWriter.h"

#include <cmath>
#include <limits>

namespace ContentControlSettingCodec {

namespace {

// A float member must fit a 32-bit float: a value that overflows to infinity
// could never be written back.
void ReadFiniteFloat(const JsonReading::Json& object, std::string_view name, float& target)
{
    // An absent member leaves target unchanged.
    const JsonReading::Json* value = JsonReading::Find(object, name);
    if (!value) {
        return;
    }
    const double number = JsonReading::AsDouble(*value, name);
    // Anything below the largest float plus half a unit in the last place
    // rounds to a finite float; at that bound and above it rounds to infinity.
    const double bound = static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
    // The test is written as a negated less-than so it also rejects NaN, since every comparison
    // with NaN is false.
    if (!(std::fabs(number) < bound)) {
        throw JsonReading::JsonReadError("The JSON value of '" + std::string(name) +
                                         "' could not be converted: out of range for a 32-bit float");
    }
    // Once in range, the narrowing may round but cannot produce infinity.
    target = static_cast<float>(number);
}

// This is the allowed range of FloorViewPort, checked after it is read.
constexpr std::int32_t kMinFloorViewPort = 1;
constexpr std::int32_t kMaxFloorViewPort = 65535;

} // namespace

std::string Encode(const ContentControlSetting& s)
{
    // The members are written in this order, and the decoder looks them up by name, so their order
    // in the file does not matter when reading.
    JsonWriter w(JsonWriter::Style::Indented);
    w.BeginObject();
    w.Member("ContentName", s.ContentName);
    w.Member("LogicServerIP", s.LogicServerIP);
    w.Member("LogicServerPort", s.LogicServerPort);
    w.Member("BridgeServerIP", s.BridgeServerIP);
    w.Member("BridgeServerPort", s.BridgeServerPort);
    w.Member("FileUpdateURL", s.FileUpdateURL);
    w.Member("MaxServerIP", s.MaxServerIP);
    w.Member("MaxServerPort", s.MaxServerPort);
    w.Member("MaxConfigUpdateURL", s.MaxConfigUpdateURL);
    w.Member("ContentExecutablePath", s.ContentExecutablePath);
    w.Member("ProcessName", s.ProcessName);
    w.Member("PackageName", s.PackageName);
    w.Member("IsCheckData", s.IsCheckData);
    w.Member("OriginX", s.OriginX);
    w.Member("OriginY", s.OriginY);
    w.Member("OriginRotation", s.OriginRotation);
    w.Member("GameLength", s.GameLength);
    w.Member("GameWidth", s.GameWidth);
    w.Member("GameDuration", s.GameDuration);
    w.Member("MapFilePath", s.MapFilePath);
    w.Member("AvatarResourceName", s.AvatarResourceName);
    w.Member("AvatarSkinResourceName", s.AvatarSkinResourceName);
    w.Member("Language", s.Language);
    // Written only once changed, so a console that never uses the floor
    // view and keeps the log and replay retention keeps its file as it was.
    const ContentControlSetting defaults;
    // Each optional member is compared against a default-constructed record, so changing a default
    // in the record changes what gets written.
    if (s.FloorViewEnabled != defaults.FloorViewEnabled) {
        w.Member("FloorViewEnabled", s.FloorViewEnabled);
    }
    if (s.FloorViewPort != defaults.FloorViewPort) {
        w.Member("FloorViewPort", s.FloorViewPort);
    }
    if (s.LogKeepDays != defaults.LogKeepDays) {
        w.Member("LogKeepDays", s.LogKeepDays);
    }
    if (s.LogMaxMB != defaults.LogMaxMB) {
        w.Member("LogMaxMB", s.LogMaxMB);
    }
    // The replay members are compared with the class's named constants, not with the defaults
    // record.
    if (s.ReplayDays != ContentControlSetting::kDefaultReplayDays) {
        w.Member("ReplayDays", s.ReplayDays);
    }
    if (s.ReplayMaxMB != ContentControlSetting::kDefaultReplayMaxMB) {
        w.Member("ReplayMaxMB", s.ReplayMaxMB);
    }
    w.EndObject();
    return w.Text();
}

std::optional<ContentControlSetting> Decode(const QByteArray& utf8)
{
    using namespace JsonReading;
    // A null parse result means the document is the JSON literal null; it yields nothing before
    // any object check.
    const Json json = Parse(utf8);
    if (json.is_null()) {
        return std::nullopt;
    }
    // Any other non-object, such as an array or a number, throws here.
    RequireObject(json, "ContentControlSetting");

    // Starting from a default record is what lets a missing member keep its initial value.
    ContentControlSetting s;
    ReadString(json, "ContentName", s.ContentName);
    ReadString(json, "LogicServerIP", s.LogicServerIP);
    ReadInt32(json, "LogicServerPort", s.LogicServerPort);
    ReadString(json, "BridgeServerIP", s.BridgeServerIP);
    ReadInt32(json, "BridgeServerPort", s.BridgeServerPort);
    ReadString(json, "FileUpdateURL", s.FileUpdateURL);
    ReadString(json, "MaxServerIP", s.MaxServerIP);
    ReadInt32(json, "MaxServerPort", s.MaxServerPort);
    ReadString(json, "MaxConfigUpdateURL", s.MaxConfigUpdateURL);
    ReadString(json, "ContentExecutablePath", s.ContentExecutablePath);
    ReadString(json, "ProcessName", s.ProcessName);
    ReadString(json, "PackageName", s.PackageName);
    ReadBool(json, "IsCheckData", s.IsCheckData);
    ReadFiniteFloat(json, "OriginX", s.OriginX);
    ReadFiniteFloat(json, "OriginY", s.OriginY);
    ReadFiniteFloat(json, "OriginRotation", s.OriginRotation);
    ReadFiniteFloat(json, "GameLength", s.GameLength);
    ReadFiniteFloat(json, "GameWidth", s.GameWidth);
    ReadFiniteFloat(json, "GameDuration", s.GameDuration);
    ReadString(json, "MapFilePath", s.MapFilePath);
    ReadString(json, "AvatarResourceName", s.AvatarResourceName);
    ReadString(json, "AvatarSkinResourceName", s.AvatarSkinResourceName);
    ReadString(json, "Language", s.Language);
    ReadBool(json, "FloorViewEnabled", s.FloorViewEnabled);
    ReadInt32(json, "FloorViewPort", s.FloorViewPort);
    // This check also runs when the member is absent, so it covers the default value too. An
    // out-of-range port throws the same error type as a failed conversion.
    if (s.FloorViewPort < kMinFloorViewPort || s.FloorViewPort > kMaxFloorViewPort) {
        throw JsonReadError("The JSON value of 'FloorViewPort' could not be converted: not a port (1-65535)");
    }
    // The retention members are taken as any int32, with no range check.
    ReadInt32(json, "LogKeepDays", s.LogKeepDays);
    ReadInt32(json, "LogMaxMB", s.LogMaxMB);
    ReadInt32(json, "ReplayDays", s.ReplayDays);
    ReadInt32(json, "ReplayMaxMB", s.ReplayMaxMB);
    return s;
}

} // namespace ContentControlSettingCodec
