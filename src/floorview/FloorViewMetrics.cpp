/*
 * Builds the Prometheus text output of the console's figures from one state snapshot and the
 * process figures. Each family is declared before its samples, and a family is declared even when
 * no headset yields a sample for it. Per-headset families are labelled by serial, so headsets
 * without a serial are left out of them, though they still count toward connected headsets. The
 * two process families appear only when their figure is known.
 */
#include "floorview/FloorViewMetrics.h"

#include "protocol/PrometheusText.h"

#include <algorithm>

namespace FloorViewMetrics {

QByteArray Encode(const FloorViewState& state, const ProcessFigures& process)
{
    using Type = PrometheusText::Type;
    PrometheusText out;
    // Every headset whose status is anything other than "lost" counts as connected, including
    // headsets without a serial.
    const auto connected = std::count_if(state.Headsets.begin(), state.Headsets.end(),
                                         [](const FloorViewHeadset& h) { return h.Status != "lost"; });
    out.Family("quvan_headsets_connected", Type::Gauge, "Headsets connected to the console.");
    out.Sample("quvan_headsets_connected", static_cast<double>(connected));
    out.Family("quvan_headset_battery_ratio", Type::Gauge, "Battery level of each headset, 0 to 1.");
    for (const FloorViewHeadset& h : state.Headsets) {
        if (h.BatteryPercent && !h.Serial.isEmpty()) {
            // A headset at 80 percent reports 0.8; an unknown battery level gives no sample rather
            // than zero.
            out.Sample("quvan_headset_battery_ratio", "serial", h.Serial, *h.BatteryPercent / 100.0);
        }
    }
    out.Family("quvan_headset_charging", Type::Gauge, "Whether each headset is charging (1) or not (0).");
    for (const FloorViewHeadset& h : state.Headsets) {
        // Only a known charging state is written: the optional's presence is tested here and its
        // value below.
        if (h.Charging && !h.Serial.isEmpty()) {
            out.Sample("quvan_headset_charging", "serial", h.Serial, *h.Charging ? 1 : 0);
        }
    }
    out.Family("quvan_headset_in_game", Type::Gauge,
               "Whether each headset plays in a team (1) or not (0); lost headsets of a game stay at 1.");
    for (const FloorViewHeadset& h : state.Headsets) {
        if (!h.Serial.isEmpty()) {
            // Written for every headset with a serial, lost or not, so a lost headset of a game
            // still reads 1.
            out.Sample("quvan_headset_in_game", "serial", h.Serial, h.InGame ? 1 : 0);
        }
    }
    out.Family("quvan_headset_lost", Type::Gauge,
               "Whether each headset has stopped reporting (1) or not (0).");
    for (const FloorViewHeadset& h : state.Headsets) {
        if (!h.Serial.isEmpty()) {
            out.Sample("quvan_headset_lost", "serial", h.Serial, h.Status == "lost" ? 1 : 0);
        }
    }
    out.Family("quvan_teams_running", Type::Gauge, "Teams the bridge reports.");
    out.Sample("quvan_teams_running", static_cast<double>(state.Teams.size()));
    out.Family("quvan_players", Type::Gauge, "Players in the running teams.");
    double players = 0;
    // Players of every team are added up; teams of 4 and 6 give 10.
    for (const FloorViewTeam& t : state.Teams) {
        players += t.Players;
    }
    out.Sample("quvan_players", players);
    out.Family("quvan_alerts_open", Type::Gauge, "Alerts not yet acknowledged.");
    // The larger of the reported open count and the listed alerts wins: a count of 2 with 5 alerts
    // listed gives 5.
    out.Sample("quvan_alerts_open",
               std::max<double>(state.AlertsOpen, static_cast<double>(state.Alerts.size())));
    out.Family("quvan_bridge_connected", Type::Gauge,
               "Whether the bridge server is connected (1) or not (0).");
    out.Sample("quvan_bridge_connected", state.BridgeConnected ? 1 : 0);
    out.Family("quvan_bridge_snapshots_total", Type::Counter, "Bridge snapshots the console processed.");
    out.Sample("quvan_bridge_snapshots_total", static_cast<double>(state.BridgeSnapshots));
    out.Family("quvan_commands_sent_total", Type::Counter, "Team control commands sent to the bridge.");
    out.Sample("quvan_commands_sent_total", static_cast<double>(state.CommandsSent));
    out.Family("quvan_sessions_total", Type::Counter, "Team sessions that ended and were recorded.");
    out.Sample("quvan_sessions_total", static_cast<double>(state.Sessions));
    // Left out entirely when no figure is known, instead of being reported as zero.
    if (process.CpuSeconds) {
        out.Family("process_cpu_seconds_total", Type::Counter,
                   "Total user and system CPU time spent in seconds.");
        out.Sample("process_cpu_seconds_total", *process.CpuSeconds);
    }
    if (process.ResidentBytes) {
        out.Family("process_resident_memory_bytes", Type::Gauge, "Resident memory size in bytes.");
        out.Sample("process_resident_memory_bytes", *process.ResidentBytes);
    }
    return out.Text();
}

} // namespace FloorViewMetrics
