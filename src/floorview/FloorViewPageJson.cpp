/*
 * Serialises a floor view state into one compact JSON object for the tablet page: language, bridge
 * status and snapshot time, then arrays of headsets, teams, alerts, player positions and the area
 * outline. Optional headset fields are left out rather than written as null, so the page must
 * accept headsets without battery or charging. Player and area coordinates are rounded to
 * centimetres to keep large messages small.
 */
#include "floorview/FloorViewPageJson.h"

#include "protocol/JsonWriter.h"

#include <cmath>

namespace FloorViewPageJson {

namespace {

// A dot on a tablet's map needs no finer place than a centimetre; a
// thousand players' positions stay short.
void Centimetres(JsonWriter& w, float metres)
{
    // Example: 12.3456 m becomes round(1234.56) / 100 = 12.35.
    w.Double(std::round(static_cast<double>(metres) * 100.0) / 100.0);
}

} // namespace

QByteArray Encode(const FloorViewState& state)
{
    JsonWriter w(JsonWriter::Style::Compact);
    w.BeginObject();
    w.Member("lang", state.Language);
    w.Member("bridge", state.BridgeConnected);
    w.Member("snapshotAt", state.SnapshotAtMs);
    w.Key("headsets");
    w.BeginArray();
    for (const FloorViewHeadset& h : state.Headsets) {
        w.BeginObject();
        w.Member("number", h.Number);
        w.Member("serial", h.Serial);
        // An unknown battery level leaves out the member instead of sending zero.
        if (h.BatteryPercent) {
            w.Member("battery", static_cast<std::int32_t>(*h.BatteryPercent));
        }
        if (h.Charging) {
            w.Member("charging", *h.Charging);
        }
        w.Member("status", h.Status);
        w.Member("alert", h.HasAlert);
        w.EndObject();
    }
    w.EndArray();
    w.Key("teams");
    w.BeginArray();
    for (const FloorViewTeam& t : state.Teams) {
        w.BeginObject();
        w.Member("id", t.Id);
        w.Member("name", t.Name);
        w.Member("content", t.Content);
        w.Member("stage", t.Stage);
        w.Member("elapsed", t.ElapsedSeconds);
        w.Member("players", static_cast<std::int32_t>(t.Players));
        w.Member("matched", t.Matched);
        w.Member("alert", t.HasAlert);
        w.Member("colour", t.Colour);
        w.EndObject();
    }
    w.EndArray();
    w.Key("alerts");
    w.BeginArray();
    for (const FloorViewAlert& a : state.Alerts) {
        w.BeginObject();
        w.Member("id", a.Id);
        w.Member("kind", a.Kind);
        w.Member("subject", a.Subject);
        w.Member("message", a.Message);
        w.Member("time", a.Time);
        w.EndObject();
    }
    w.EndArray();
    w.Key("players");
    w.BeginArray();
    for (const FloorViewPlayer& p : state.Players) {
        // [x, z, team]: a thousand players stay a small message.
        w.BeginArray();
        Centimetres(w, p.X);
        Centimetres(w, p.Z);
        w.Int(p.Team);
        w.EndArray();
    }
    w.EndArray();
    w.Key("area");
    w.BeginArray();
    // Area corners are [x, z] pairs in the order the state holds them, each coordinate rounded
    // like the players'.
    for (const auto& [x, z] : state.Area) {
        w.BeginArray();
        Centimetres(w, x);
        Centimetres(w, z);
        w.EndArray();
    }
    w.EndArray();
    w.EndObject();
    return QByteArray::fromStdString(w.Text());
}

} // namespace FloorViewPageJson
