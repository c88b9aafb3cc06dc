#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

// Records exchanged with the headsets over the headset server's JSON lines.
// A null QString is an absent (JSON null) member.

// Parameters of "module/openLibrary": which package to start and its launch text.
struct OpenLibrary
{
    QString type;
    QString name;
    QString className;
    QString extra;
    bool operator==(const OpenLibrary&) const = default;
};

// Parameters of "module/closeLibrary".
struct CloseLibrary
{
    QString type;
    QString name;
    bool operator==(const CloseLibrary&) const = default;
};

// A request the console sends, or the four base members of one it reads.
// Params holds the concrete kind: none for a plain base request.
struct RPCRequestBase
{
    std::variant<std::monostate, OpenLibrary, CloseLibrary> params;
    std::int32_t id = 0;
    std::optional<QString> uuid;
    std::int32_t timeout = 10;
    QString function;
    bool operator==(const RPCRequestBase&) const = default;
};

// The two request kinds the console sends. They name the kinds in the
// request-function registry; the wire form is an RPCRequestBase whose params
// hold the matching record.
struct OpenLibraryRequest
{
};
struct CloseLibraryRequest
{
};

struct RPCRequest
{
    std::optional<RPCRequestBase> request;
    bool operator==(const RPCRequest&) const = default;
};

struct ResponseData
{
    std::int32_t status = 0;
    QString message;
    bool operator==(const ResponseData&) const = default;
};

struct RPCResponseBase
{
    std::optional<QString> uuid;
    std::int32_t code = 0;
    QString message;
    std::optional<ResponseData> data;
    bool operator==(const RPCResponseBase&) const = default;
};

struct RPCResponse
{
    std::optional<RPCResponseBase> response;
    bool operator==(const RPCResponse&) const = default;
};

// The state a headset reports; every member is optional.
struct HmdState
{
    std::optional<float> headset_battery;
    std::optional<float> left_controller_battery;
    std::optional<float> right_controller_battery;
    std::optional<bool> is_charge;
    QString equipment_sn;
    QString device_ip;
    QString bluetooth_mac_address;
    std::optional<float> wifiSignal;
    std::optional<float> audio_volume;
    bool operator==(const HmdState&) const = default;
};

template <typename Params> struct HmdRequestData
{
    std::optional<QString> uuid;
    QString function;
    std::optional<Params> params;
    bool operator==(const HmdRequestData&) const = default;
};

// A request sent by a headset; the state report carries HmdState.
template <typename Params> struct HmdRequest
{
    std::int32_t clientId = 0;
    std::optional<HmdRequestData<Params>> request;
    bool operator==(const HmdRequest&) const = default;
};

// Stage and area to jump to, placed in a seek command's JSON data.
struct SeekData
{
    QString stageName;
    QString areaName;
    bool operator==(const SeekData&) const = default;
};

// One connected headset as the rest of the console sees it.
struct HmdSocketClientInfo
{
    std::int32_t Id = 0;
    QString RemoteEndPoint; // "address:port"
    bool operator==(const HmdSocketClientInfo&) const = default;
};
