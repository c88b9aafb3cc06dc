// The cost of the replays: recording 40 players (ten teams of four walking
// circles, as the simulated bridge's teams do) at ten snapshots a second,
// and finding a moment in a 12-hour day. A day is ten rooms, each running
// hour-long sessions (a new team every hour) from 08:00 to 20:00.
//
// BM_Replay_RecordHour:  one hour of data through the recorder's worker (the
//                        sampling, the coding and the chunk a second written
//                        and forced onto the disk; keep the temporary folder
//                        on a real disk, not tmpfs, to count that); counters: the share of one core it
//                        takes in real time, and the bytes a 12-hour day
//                        takes on disk.
// BM_Replay_OpenDay:     reading a 12-hour day's whole index (the day's charts).
// BM_Replay_OpenSession: opening one session of a 12-hour day for replay,
//                        late in the day, and reading its first frame.
// BM_Replay_Seek:        the state of one session at a random moment of the day.
#include "services/ILogService.h"
#include "services/ReplayPlayback.h"
#include "services/ReplayRecorderWorker.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <random>

namespace {

class SilentLog final : public ILogService
{
public:
    void Log(const QString&) override {}
    void LogWarning(const QString&) override {}
    void LogError(const QString&) override {}
    QString LogFilePath() const override { return {}; }
    QCoro::Task<LogExport> ExportLog() override { co_return LogExport{}; }
};

constexpr int kTeams = 10;
constexpr int kPlayers = 4;
constexpr int kSnapshotsPerSecond = 10;
constexpr std::int64_t kHourMs = 3'600'000;

// Twenty seconds of the venue in the given hour (one lap of every circle),
// to cycle through.
std::vector<std::shared_ptr<const ContentSnapshot>> Laps(int hour)
{
    std::vector<std::shared_ptr<const ContentSnapshot>> snapshots;
    for (int tick = 0; tick < 20 * kSnapshotsPerSecond; ++tick) {
        auto snapshot = std::make_shared<ContentSnapshot>();
        snapshot->ContentName = QStringLiteral("DemoQuest");
        for (int t = 0; t < kTeams; ++t) {
            TeamSnapshot team;
            team.Id = QStringLiteral("team-%1-%2").arg(hour).arg(t);
            team.TeamName = QStringLiteral("Team %1-%2").arg(hour).arg(t);
            team.CurStage = QStringLiteral("Stage%1").arg(tick / 50);
            team.CurArea = QStringLiteral("Area1");
            for (int p = 0; p < kPlayers; ++p) {
                const double angle = 2 * M_PI * (tick / 200.0 + p / static_cast<double>(kPlayers));
                PlayerSnapshot player;
                player.Id = QStringLiteral("P-%1-%2").arg(t).arg(p);
                player.PlayerNick = QStringLiteral("P%1-%2").arg(t).arg(p);
                player.HasPosition = true;
                player.X = static_cast<float>(t * 6 + 2.5 * std::cos(angle));
                player.Y = 1.6f;
                player.Z = static_cast<float>(2.5 * std::sin(angle));
                team.Players.append(player);
            }
            snapshot->Teams.append(team);
        }
        snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

std::int64_t MiddayToday()
{
    return QDateTime(QDate::currentDate(), QTime(8, 0)).toMSecsSinceEpoch();
}

// Records hours of the venue into folder; returns the file.
QString Record(const QString& folder, int hours)
{
    static std::vector<std::vector<std::shared_ptr<const ContentSnapshot>>> laps;
    while (static_cast<int>(laps.size()) < hours) {
        laps.push_back(Laps(static_cast<int>(laps.size())));
    }
    SilentLog log;
    std::int64_t now = MiddayToday();
    ReplayRecorderWorker::Options options;
    options.Folder = folder;
    options.Now = [&now] { return now; };
    ReplayRecorderWorker worker(log, options);
    const std::int64_t ticksPerHour = kHourMs / (1000 / kSnapshotsPerSecond);
    for (int hour = 0; hour < hours; ++hour) {
        const auto& hourLaps = laps[static_cast<std::size_t>(hour)];
        for (std::int64_t tick = 0; tick < ticksPerHour; ++tick) {
            now += 1000 / kSnapshotsPerSecond;
            worker.OnSnapshot(hourLaps[static_cast<std::size_t>(tick) % hourLaps.size()], QString());
            if (tick % 2 == 1) {
                worker.Sample();
            }
            if (tick % kSnapshotsPerSecond == kSnapshotsPerSecond - 1) {
                worker.Flush();
            }
        }
        for (const TeamSnapshot& team : hourLaps.front()->Teams) {
            worker.OnTeamClosed(team.Id);
        }
    }
    worker.Finish(2);
    return worker.FilePath();
}

void BM_Replay_RecordHour(benchmark::State& state)
{
    qint64 bytes = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::clock_t before = std::clock();
        const QString file = Record(dir.path(), 1);
        cpuSeconds += static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
        state.PauseTiming();
        bytes = QFileInfo(file).size();
        state.ResumeTiming();
    }
    // CPU seconds per hour of data, as a share of one core over that hour.
    state.counters["core_percent"] = 100.0 * cpuSeconds / static_cast<double>(state.iterations()) / 3600.0;
    state.counters["MB_per_12h"] = static_cast<double>(bytes) * 12 / (1 << 20);
}
BENCHMARK(BM_Replay_RecordHour)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

struct Day
{
    QTemporaryDir dir;
    QString file;
    Day() { file = Record(dir.path(), 12); }
};

Day& TwelveHours()
{
    static Day day;
    return day;
}

void BM_Replay_OpenDay(benchmark::State& state)
{
    const QString file = TwelveHours().file;
    for (auto _ : state) {
        ReplayPlayback playback(file);
        benchmark::DoNotOptimize(playback.Index().Chunks.size());
    }
    state.counters["MB"] = static_cast<double>(QFileInfo(file).size()) / (1 << 20);
}
BENCHMARK(BM_Replay_OpenDay)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Replay_OpenSession(benchmark::State& state)
{
    const QString file = TwelveHours().file;
    const ReplayIndex day = ReplayPlayback(file).Index();
    const ReplaySessionInfo late = day.Sessions.at(day.Sessions.size() - 3);
    std::size_t players = 0;
    for (auto _ : state) {
        ReplayPlayback playback(file, ReplayFocus{late.TeamId, late.StartMs, 15'000, false});
        const ReplaySessionInfo* session = playback.Index().FindSession(late.TeamId, late.StartMs, 15'000);
        if (!session) {
            state.SkipWithError("the session was not found");
            return;
        }
        players = static_cast<std::size_t>(
            playback.StateAt(*session, session->StartMs + 1000).Teams.first().Players.size());
    }
    if (players != kPlayers) {
        state.SkipWithError("the first frame did not hold the team's players");
    }
}
BENCHMARK(BM_Replay_OpenSession)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Replay_Seek(benchmark::State& state)
{
    ReplayPlayback playback(TwelveHours().file);
    const ReplaySessionInfo session = playback.Index().Sessions.at(5);
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::int64_t> moment(session.StartMs, session.EndMs);
    std::size_t players = 0;
    for (auto _ : state) {
        players =
            static_cast<std::size_t>(playback.StateAt(session, moment(random)).Teams.first().Players.size());
    }
    if (players != kPlayers) {
        state.SkipWithError("the moment did not hold the team's players");
    }
}
BENCHMARK(BM_Replay_Seek)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
