#pragma once

#include "models/HmdMessages.h"
#include "protocol/HRequestFunction.h"
#include "protocol/JsonReading.h"

#include <QString>
#include <functional>
#include <string>
#include <string_view>

// The JSON form of the headset messages: compact, members in their fixed
// order, null members left out, "uuid" by HmdUuidJsonConverter. Decoding is
// strict and throws JsonReading::JsonReadError on anything malformed.
class HmdMessageCodec
{
public:
    // Supplies the identifier a request object is created with.
    using UuidSource = std::function<QString()>;

    static std::string Encode(const RPCRequest& request);
    static std::string Encode(const RPCResponse& response);
    // A headset's own request; the console never sends one, its simulators do.
    static std::string Encode(const HmdRequest<HmdState>& request);
    static std::string Encode(const SeekData& seek);

    // A request read as its four base members. A request body without "uuid"
    // keeps the fresh identifier it was created with.
    static RPCRequest DecodeRequest(std::string_view utf8, const UuidSource& newUuid);
    static RPCRequest ReadRequest(const JsonReading::Json& root, const UuidSource& newUuid);
    static RPCResponse DecodeResponse(std::string_view utf8);
    static RPCResponse ReadResponse(const JsonReading::Json& root);
    static HmdRequest<HmdState> DecodeStateReport(std::string_view utf8);
    static HmdRequest<HmdState> ReadStateReport(const JsonReading::Json& root);

    // The console's answer to any headset request: the request's uuid, code 0.
    static RPCResponse MakeAcknowledgement(const std::optional<QString>& uuid);

    // One message on a headset connection: the JSON text with any CR LF
    // turned into "\r \n" so that it cannot end the line early, then CR LF.
    static std::string Frame(std::string json);

    static constexpr std::string_view kLineEnd = "\r\n";
    static constexpr const char* kDeviceStatusFunction = HRequestFunction::kDeviceStatus;
};
