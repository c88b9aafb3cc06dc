// The live map's share of a snapshot: what every snapshot and every cleanup
// tick cost the UI thread for N players, with the map hidden and shown.
//
// BM_MapPlayersSnapshot/N: one snapshot in which all N players (teams of
// four) moved a few centimetres, the map hidden: the players' plain records
// alone.
// BM_MapPlayersPlaced/N: the same snapshot with the map shown: the records,
// then every player placed for the next frame (dot, label thinning, edge
// pointers) as the map's player layer does before each frame.
// BM_MapPlayersCleanup/N: the once-a-second check for players that stopped
// reporting, none of them expired (the steady state of a busy venue), with
// the map's own clock.
#include "map/PlayerMarkerLayout.h"
#include "services/IMapLoaderService.h"
#include "services/ISettingsService.h"
#include "viewmodels/PlayerMapViewModel.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

class NoSettings final : public ISettingsService
{
public:
    ContentControlSetting* Setting() override { return &m_setting; }
    void LoadSetting() override {}
    SettingSaveResult SaveSetting() override { return {}; }
    QString GetLocalIPAddress() override { return QStringLiteral("127.0.0.1"); }
    bool IsVirtualAdapter(const NetworkAdapter&) const override { return false; }
    std::optional<ContentExportData> LoadContentConfig(const QString&) override { return std::nullopt; }
    ServerLauncherConfig GetServerLauncherConfig() override { return {}; }

private:
    ContentControlSetting m_setting;
};

class NoMap final : public IMapLoaderService
{
public:
    std::optional<LoadedMapData> LoadMap(const QString&) override { return std::nullopt; }
};

ContentSnapshot Players(int count, float step)
{
    ContentSnapshot content;
    content.ContentName = QStringLiteral("DemoQuest");
    for (int first = 0; first < count; first += 4) {
        TeamSnapshot team;
        team.Id = QStringLiteral("team-%1").arg(first / 4);
        for (int i = first; i < std::min(first + 4, count); ++i) {
            PlayerSnapshot player;
            player.Id = QStringLiteral("P%1").arg(i);
            player.PlayerNick = QStringLiteral("Player %1").arg(i);
            player.HasPosition = true;
            player.X = static_cast<float>(i % 40) * 0.5f + step;
            player.Y = 1.7f;
            player.Z = static_cast<float>(i / 40 % 40) * 0.5f - step;
            team.Players.append(player);
        }
        content.Teams.append(team);
    }
    return content;
}

void BM_MapPlayersSnapshot(benchmark::State& state)
{
    NoSettings settings;
    NoMap map;
    PlayerMapViewModel players(settings, map);
    const int count = static_cast<int>(state.range(0));
    const ContentSnapshot snapshots[] = {Players(count, 0.0f), Players(count, 0.03f), Players(count, 0.06f)};
    players.UpdatePlayersCore(snapshots[0]);
    std::size_t next = 1;
    for (auto _ : state) {
        players.UpdatePlayersCore(snapshots[next]);
        next = (next + 1) % std::size(snapshots);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MapPlayersSnapshot)->Arg(1'000)->Arg(4'000)->Arg(12'000)->Unit(benchmark::kMillisecond);

void BM_MapPlayersPlaced(benchmark::State& state)
{
    NoSettings settings;
    NoMap map;
    PlayerMapViewModel players(settings, map);
    players.Venue()->SetMapSize(1500, 900);
    const int count = static_cast<int>(state.range(0));
    const ContentSnapshot snapshots[] = {Players(count, 0.0f), Players(count, 0.03f), Players(count, 0.06f)};
    players.UpdatePlayersCore(snapshots[0]);
    PlayerMarkerLayout layout;
    PlayerMarkerLayout::Frame frame;
    frame.Projection = players.Venue()->Projection();
    frame.Area = QSizeF(1500, 900);
    std::size_t next = 1;
    for (auto _ : state) {
        players.UpdatePlayersCore(snapshots[next]);
        layout.Place(players.Players()->Players(), frame);
        benchmark::DoNotOptimize(layout.Markers().data());
        next = (next + 1) % std::size(snapshots);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MapPlayersPlaced)->Arg(1'000)->Arg(4'000)->Arg(12'000)->Unit(benchmark::kMillisecond);

void BM_MapPlayersCleanup(benchmark::State& state)
{
    NoSettings settings;
    NoMap map;
    PlayerMapViewModel players(settings, map);
    const int count = static_cast<int>(state.range(0));
    players.UpdatePlayersCore(Players(count, 0.0f));
    for (auto _ : state) {
        players.CleanupExpiredPlayers();
    }
    if (players.Players()->PlayerCount() != count) {
        state.SkipWithError("players expired during the run");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MapPlayersCleanup)->Arg(1'000)->Arg(12'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
