/*
 * Writes each headset message with JsonWriter, one member at a time in a fixed order, and reads
 * parsed JSON back with JsonReading, which throws on the first member of the wrong type. Each
 * Decode function parses text and hands the tree to the matching Read function; HmdLineDispatch
 * calls those Read functions on a tree it has already parsed. Identifiers in both directions go
 * through HmdUuidJsonConverter, and Frame makes finished text into a single CR LF line.
 */
#include "protocol/HmdMessageCodec.h"

#include "protocol/HmdUuidJsonConverter.h"
#include "protocol/JsonWriter.h"

#include <type_traits>

using JsonReading::Json;

namespace {

// Each params kind writes its own "params" object, and std::visit in Encode picks the overload
// from the variant's current alternative.
void WriteParams(JsonWriter& w, const OpenLibrary& p)
{
    w.Key("params");
    w.BeginObject();
    w.Member("type", p.type);
    w.Member("name", p.name);
    w.Member("className", p.className);
    w.Member("extra", p.extra);
    w.EndObject();
}

void WriteParams(JsonWriter& w, const CloseLibrary& p)
{
    w.Key("params");
    w.BeginObject();
    w.Member("type", p.type);
    w.Member("name", p.name);
    w.EndObject();
}

// A request whose params hold std::monostate gets no "params" member at all.
void WriteParams(JsonWriter&, const std::monostate&) {}

// This writes only the object; the caller has already written the "params" key.
void WriteState(JsonWriter& w, const HmdState& s)
{
    w.BeginObject();
    w.Member("headset_battery", s.headset_battery);
    w.Member("left_controller_battery", s.left_controller_battery);
    w.Member("right_controller_battery", s.right_controller_battery);
    w.Member("is_charge", s.is_charge);
    w.Member("equipment_sn", s.equipment_sn);
    w.Member("device_ip", s.device_ip);
    w.Member("bluetooth_mac_address", s.bluetooth_mac_address);
    w.Member("wifiSignal", s.wifiSignal);
    w.Member("audio_volume", s.audio_volume);
    w.EndObject();
}

// The value of member `name` when it is present and not null.
const Json* FindValue(const Json& object, std::string_view name)
{
    const Json* value = JsonReading::Find(object, name);
    return value && !value->is_null() ? value : nullptr;
}

// This uses Find rather than FindValue, so a "uuid" that is present but null reads as nullopt and
// replaces initial. Only a missing "uuid" keeps initial.
std::optional<QString> ReadUuid(const Json& object, const std::optional<QString>& initial)
{
    if (const Json* value = JsonReading::Find(object, "uuid")) {
        return HmdUuidJsonConverter::Read(*value);
    }
    return initial;
}

// A member missing from o leaves its default in s. A present null clears an optional member or
// gives a null string. A value of the wrong type throws JsonReadError naming that member.
HmdState ReadState(const Json& o)
{
    JsonReading::RequireObject(o, "params");
    HmdState s;
    JsonReading::ReadOptionalFloat(o, "headset_battery", s.headset_battery);
    JsonReading::ReadOptionalFloat(o, "left_controller_battery", s.left_controller_battery);
    JsonReading::ReadOptionalFloat(o, "right_controller_battery", s.right_controller_battery);
    JsonReading::ReadOptionalBool(o, "is_charge", s.is_charge);
    JsonReading::ReadString(o, "equipment_sn", s.equipment_sn);
    JsonReading::ReadString(o, "device_ip", s.device_ip);
    JsonReading::ReadString(o, "bluetooth_mac_address", s.bluetooth_mac_address);
    JsonReading::ReadOptionalFloat(o, "wifiSignal", s.wifiSignal);
    JsonReading::ReadOptionalFloat(o, "audio_volume", s.audio_volume);
    return s;
}

} // namespace

std::string HmdMessageCodec::Encode(const RPCRequest& request)
{
    JsonWriter w;
    w.BeginObject();
    // An RPCRequest without a body encodes as {}.
    if (request.request) {
        const RPCRequestBase& r = *request.request;
        w.Key("request");
        w.BeginObject();
        std::visit([&w](const auto& params) { WriteParams(w, params); }, r.params);
        w.Member("id", r.id);
        HmdUuidJsonConverter::Write(w, "uuid", r.uuid);
        w.Member("timeout", r.timeout);
        w.Member("function", r.function);
        w.EndObject();
    }
    w.EndObject();
    return w.Text();
}

std::string HmdMessageCodec::Encode(const RPCResponse& response)
{
    JsonWriter w;
    w.BeginObject();
    if (response.response) {
        const RPCResponseBase& r = *response.response;
        w.Key("response");
        w.BeginObject();
        HmdUuidJsonConverter::Write(w, "uuid", r.uuid);
        w.Member("code", r.code);
        w.Member("message", r.message);
        if (r.data) {
            w.Key("data");
            w.BeginObject();
            w.Member("status", r.data->status);
            w.Member("message", r.data->message);
            w.EndObject();
        }
        w.EndObject();
    }
    w.EndObject();
    return w.Text();
}

std::string HmdMessageCodec::Encode(const HmdRequest<HmdState>& request)
{
    JsonWriter w;
    w.BeginObject();
    // clientId sits at the top level beside "request", not inside it; ReadStateReport reads it
    // from the same place.
    w.Member("clientId", request.clientId);
    if (request.request) {
        w.Key("request");
        w.BeginObject();
        HmdUuidJsonConverter::Write(w, "uuid", request.request->uuid);
        w.Member("function", request.request->function);
        if (request.request->params) {
            w.Key("params");
            WriteState(w, *request.request->params);
        }
        w.EndObject();
    }
    w.EndObject();
    return w.Text();
}

std::string HmdMessageCodec::Encode(const SeekData& seek)
{
    JsonWriter w;
    w.BeginObject();
    w.Member("stageName", seek.stageName);
    w.Member("areaName", seek.areaName);
    w.EndObject();
    return w.Text();
}

RPCRequest HmdMessageCodec::DecodeRequest(std::string_view utf8, const UuidSource& newUuid)
{
    return ReadRequest(JsonReading::Parse(utf8), newUuid);
}

RPCRequest HmdMessageCodec::ReadRequest(const Json& root, const UuidSource& newUuid)
{
    JsonReading::RequireObject(root, "$");
    RPCRequest result;
    if (const Json* body = FindValue(root, "request")) {
        JsonReading::RequireObject(*body, "request");
        RPCRequestBase r;
        // A request object is born with a fresh identifier; "uuid" replaces it
        // only when the member is present.
        r.uuid = newUuid ? std::optional<QString>(newUuid()) : std::nullopt;
        // Only the four base members are read, and any "params" in the body is ignored; state
        // reports get their params through ReadStateReport.
        JsonReading::ReadInt32(*body, "id", r.id);
        r.uuid = ReadUuid(*body, r.uuid);
        JsonReading::ReadInt32(*body, "timeout", r.timeout);
        JsonReading::ReadString(*body, "function", r.function);
        result.request = std::move(r);
    }
    return result;
}

RPCResponse HmdMessageCodec::DecodeResponse(std::string_view utf8)
{
    return ReadResponse(JsonReading::Parse(utf8));
}

RPCResponse HmdMessageCodec::ReadResponse(const Json& root)
{
    JsonReading::RequireObject(root, "$");
    RPCResponse result;
    if (const Json* body = FindValue(root, "response")) {
        JsonReading::RequireObject(*body, "response");
        RPCResponseBase r;
        // A response gets no fresh identifier, so without "uuid" its identifier stays absent.
        r.uuid = ReadUuid(*body, std::nullopt);
        JsonReading::ReadInt32(*body, "code", r.code);
        JsonReading::ReadString(*body, "message", r.message);
        // A null "data" is treated like a missing one; any other value that is not an object
        // throws.
        if (const Json* data = FindValue(*body, "data")) {
            JsonReading::RequireObject(*data, "data");
            ResponseData d;
            JsonReading::ReadInt32(*data, "status", d.status);
            JsonReading::ReadString(*data, "message", d.message);
            r.data = std::move(d);
        }
        result.response = std::move(r);
    }
    return result;
}

HmdRequest<HmdState> HmdMessageCodec::DecodeStateReport(std::string_view utf8)
{
    return ReadStateReport(JsonReading::Parse(utf8));
}

HmdRequest<HmdState> HmdMessageCodec::ReadStateReport(const Json& root)
{
    JsonReading::RequireObject(root, "$");
    HmdRequest<HmdState> result;
    JsonReading::ReadInt32(root, "clientId", result.clientId);
    if (const Json* body = FindValue(root, "request")) {
        JsonReading::RequireObject(*body, "request");
        HmdRequestData<HmdState> r;
        r.uuid = ReadUuid(*body, std::nullopt);
        JsonReading::ReadString(*body, "function", r.function);
        // A null or missing "params" leaves r.params empty, which HmdLineDispatch takes to mean
        // there is no state report.
        if (const Json* params = FindValue(*body, "params")) {
            r.params = ReadState(*params);
        }
        result.request = std::move(r);
    }
    return result;
}

RPCResponse HmdMessageCodec::MakeAcknowledgement(const std::optional<QString>& uuid)
{
    // Only uuid and code are set, and message and data keep the defaults of RPCResponseBase. When
    // encoded, an absent uuid leaves no "uuid" member.
    RPCResponseBase r;
    r.uuid = uuid;
    r.code = 0;
    return RPCResponse{std::move(r)};
}

std::string HmdMessageCodec::Frame(std::string json)
{
    // Example: "a\r\nb" becomes "a\r \nb\r\n". Each replacement grows the text by one byte, and
    // pos moves past all three written bytes so they are not searched again.
    std::string::size_type pos = 0;
    while ((pos = json.find(kLineEnd, pos)) != std::string::npos) {
        json.replace(pos, kLineEnd.size(), "\r \n");
        pos += 3;
    }
    json += kLineEnd;
    return json;
}
