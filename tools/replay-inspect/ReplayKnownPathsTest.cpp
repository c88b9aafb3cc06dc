/*
 * Checks the replay pipeline end to end against positions known in advance. A fixture drives a
 * simulated venue for a minute on a fake clock, passing each snapshot through the console's sync
 * encoder, its snapshot decoder and the recorder worker, and remembers every player's position at
 * each sampled instant. The tests then read the written file back with ReplayPlayback and with the
 * replay-inspect executable and compare against those positions. Separate tests check the
 * inspector's exit codes on bad input, and SIGKILL a recording child process to check that what it
 * left still reads with little lost.
 */
#include "SimulatedVenue.h"
#include "VenuePaths.h"
#include "concurrency/ArenaPool.h"
#include "protocol/ContentSnapshotCodec.h"
#include "protocol/MapFileCodec.h"
#include "protocol/SyncMessageCodec.h"
#include "services/ILogService.h"
#include "services/ReplayDayFile.h"
#include "services/ReplayPlayback.h"
#include "services/ReplayRecorderWorker.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <csignal>
#include <map>

namespace {

// Timers of a loaded machine fire late; this much is not counted as lost.
constexpr std::int64_t kSchedulingSlackMs = 300;

// Discards every message so the recorder can be built without a real log; ExportLog yields an
// empty export.
class SilentLog final : public ILogService
{
public:
    void Log(const QString&) override {}
    void LogWarning(const QString&) override {}
    void LogError(const QString&) override {}
    QString LogFilePath() const override { return {}; }
    QCoro::Task<LogExport> ExportLog() override { co_return LogExport{}; }
};

// Copies only x and y of each map-file point, keeping their order, into the point type the venue's
// path options take.
QList<MapPoint2> Points(const QList<MapFilePoint>& points)
{
    QList<MapPoint2> converted;
    for (const MapFilePoint& p : points) {
        converted.append({p.x, p.y});
    }
    return converted;
}

// Builds three teams of four players, so 12 players per snapshot, whose paths keep inside the
// sample map's arcade polygon and avoid its obstacles.
SimulatedVenue SampleVenue()
{
    QFile file(QStringLiteral(QUVAN_SOURCE_DIR "/assets/program/MapData/sample.map"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<MapFileData> map = MapFileCodec::Decode(file.readAll());
    EXPECT_TRUE(map.has_value());
    QList<QList<MapPoint2>> obstacles;
    for (const auto& obstacle : map->Obstacles) {
        obstacles.append(Points(obstacle));
    }
    SimulatedVenue::Options options;
    options.Teams = 3;
    options.Players = 4;
    options.Paths.emplace(Points(map->ArcadePoly), obstacles);
    return SimulatedVenue(StageList::BuiltIn(QStringLiteral("DemoQuest")), options);
}

// One player's true position at a sampled instant; the team and player ids let a replayed player
// be matched whatever order the replay lists them in.
struct Expected
{
    QString teamId;
    QString playerId;
    float x = 0, y = 0, z = 0;
};

// Records a minute of the simulated venue as the console does (snapshots ten
// times a second through the console's own decoder, the recorder sampling
// and writing chunks), keeping where the simulation put every player.
class RecordedVenue : public ::testing::Test
{
protected:
    // Runs from t = 0 to 60,000 ms inclusive in 100 ms steps: 601 snapshots, 301 samples (every
    // 200 ms) and 61 flushes (every 1000 ms); each sample stores 12 Expected entries under its
    // offset t.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Midday today: the minute never crosses midnight.
        m_t0 = QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch();
        ReplayRecorderWorker::Options options;
        options.Folder = m_dir.path();
        // The worker asks this lambda for the time, so recorded times are exactly m_t0 + t and do
        // not depend on how fast the loop runs.
        options.Now = [this] { return m_now; };
        ReplayRecorderWorker worker(m_log, options);
        SimulatedVenue venue = SampleVenue();
        const std::shared_ptr<ArenaPool> pool = ArenaPool::Create();
        for (std::int64_t t = 0; t <= kMinuteMs; t += 100) {
            m_now = m_t0 + t;
            // Encoding and then decoding reproduces what the console receives over the wire, so
            // the expected positions are taken after any loss in that round trip and the test
            // measures only recording and playback.
            const QByteArray body = SyncMessageCodec::Encode(venue.Snapshot(t));
            const auto received = ContentSnapshotCodec::Decode(body, *pool);
            ASSERT_TRUE(received);
            auto snapshot =
                std::make_shared<const ContentSnapshot>(ContentSnapshotCodec::ToSnapshot(*received));
            worker.OnSnapshot(snapshot, QStringLiteral("MapData/sample.map"));
            // Expectations exist only for multiples of 200 ms, which is why every instant the
            // tests look up (for example 17,400 or 33,200) is one.
            if (t % 200 == 0) {
                worker.Sample();
                for (const TeamSnapshot& team : snapshot->Teams) {
                    for (const PlayerSnapshot& player : team.Players) {
                        m_expected[t].push_back(Expected{team.Id, player.Id, player.X, player.Y, player.Z});
                    }
                }
            }
            // Instants such as 17,400 ms fall between two flushes, so playback has to find them
            // inside a chunk rather than at its edge.
            if (t % 1000 == 0) {
                worker.Flush();
            }
        }
        // Read while the worker is still in scope; the tests use only this path.
        m_path = worker.FilePath();
        ASSERT_FALSE(m_path.isEmpty());
    }

    static constexpr std::int64_t kMinuteMs = 60'000;
    SilentLog m_log;
    QTemporaryDir m_dir;
    std::int64_t m_t0 = 0;
    std::int64_t m_now = 0;
    // Keyed by offset from m_t0 in ms; at() throws if a test asks for an unsampled instant.
    std::map<std::int64_t, std::vector<Expected>> m_expected;
    QString m_path;
};

// One session per team is expected, three in all; at each chosen instant, every one of the 12
// players must be present in its team's replayed state and lie within 0.01 m (straight-line
// distance) of where the simulation put them.
TEST_F(RecordedVenue, ReplaysWithinACentimetreOfTheKnownPaths)
{
    ReplayPlayback playback(m_path);
    ASSERT_TRUE(playback.Index().Ok) << playback.Index().Error.toStdString();
    ASSERT_EQ(playback.Index().Sessions.size(), 3);
    for (const std::int64_t t : {0LL, 1'000LL, 17'400LL, 33'200LL, 45'000LL, 59'800LL}) {
        const std::vector<Expected>& expected = m_expected.at(t);
        ASSERT_EQ(expected.size(), 12u) << t;
        for (const Expected& e : expected) {
            const ReplaySessionInfo* session = nullptr;
            // Finds the session by team id; if two sessions shared an id the later one would be
            // used.
            for (const ReplaySessionInfo& s : playback.Index().Sessions) {
                if (s.TeamId == e.teamId) {
                    session = &s;
                }
            }
            ASSERT_NE(session, nullptr) << e.teamId.toStdString();
            // StateAt takes an absolute epoch time, hence m_t0 + t rather than the offset.
            const ContentSnapshot state = playback.StateAt(*session, m_t0 + t);
            bool found = false;
            for (const PlayerSnapshot& p : state.Teams.constFirst().Players) {
                if (p.Id != e.playerId) {
                    continue;
                }
                found = true;
                EXPECT_LT(std::hypot(p.X - e.x, p.Y - e.y, p.Z - e.z), 0.01)
                    << e.playerId.toStdString() << " at " << t << " ms";
            }
            EXPECT_TRUE(found) << e.playerId.toStdString() << " at " << t << " ms";
        }
    }
}

// Runs the built inspector with --at 17.4 on the default first session; the x check passes only if
// that session belongs to the team whose first player was stored first at 17,400 ms.
TEST_F(RecordedVenue, TheInspectorPrintsThePositionsAtAMoment)
{
    QProcess inspect;
    inspect.start(QStringLiteral(REPLAY_INSPECT), {m_path, QStringLiteral("--at"), QStringLiteral("17.4")});
    ASSERT_TRUE(inspect.waitForFinished(30'000));
    EXPECT_EQ(inspect.exitCode(), 0);
    const QString out = QString::fromUtf8(inspect.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("sessions: 3"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("at 17.400 s"))) << out.toStdString();
    const Expected& first = m_expected.at(17'400).front();
    EXPECT_TRUE(out.contains(QStringLiteral("x=%1").arg(first.x, 0, 'f', 3))) << out.toStdString();
}

// A CSV with a header line is a real file that is not a replay, so it reads as code 1 like a
// missing file, while an empty command line, a non-numeric --at and an unknown option each give
// code 2.
TEST(ReplayInspect, ExitCodesSayWhatHappened)
{
    QTemporaryDir dir;
    const QString notReplay = dir.filePath(QStringLiteral("sessions.csv"));
    QFile csv(notReplay);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Date,Start time\r\n");
    csv.close();
    struct Case
    {
        QStringList arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{notReplay}, 1},
        {{dir.filePath(QStringLiteral("missing.qvr"))}, 1},
        {{}, 2},
        {{notReplay, QStringLiteral("--at"), QStringLiteral("soon")}, 2},
        {{QStringLiteral("--no-such-option"), notReplay}, 2},
    };
    for (const Case& c : cases) {
        QProcess inspect;
        inspect.start(QStringLiteral(REPLAY_INSPECT), c.arguments);
        ASSERT_TRUE(inspect.waitForFinished(30'000));
        EXPECT_EQ(inspect.exitCode(), c.exitCode) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

// A console killed in the middle of recording leaves a file that reads,
// missing at most the last second (the recorder writes a chunk a second,
// each sampled within 200 ms of its snapshot).
TEST(ReplayKill, SigkillLosesAtMostTheLastSecond)
{
    QTemporaryDir dir;
    QProcess child;
    child.start(QStringLiteral(REPLAY_RECORD_CHILD), {dir.path()});
    ASSERT_TRUE(child.waitForStarted(10'000));
    int fed = 0;
    // Waits for 45 snapshots, about 4.5 s at 100 ms each, counting every "fed" in each read
    // because several lines can arrive together; the loop also ends if the child exits early.
    while (fed < 45 && child.state() == QProcess::Running) {
        child.waitForReadyRead(2'000);
        fed += static_cast<int>(child.readAllStandardOutput().count("fed"));
    }
    // Taken just before the kill, so lost measures from the kill back to the last instant the file
    // kept.
    const std::int64_t killedAt = QDateTime::currentMSecsSinceEpoch();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10'000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const QString path = QDir(dir.path()).filePath(ReplayDayFile::FileName(QDate::currentDate()));
    ReplayPlayback playback(path);
    ASSERT_TRUE(playback.Index().Ok) << playback.Index().Error.toStdString();
    ASSERT_EQ(playback.Index().Sessions.size(), 1);
    const ReplaySessionInfo& session = playback.Index().Sessions.first();
    const std::int64_t lost = killedAt - session.EndMs;
    // The bound is 1,000 + 200 + 300 = 1,500 ms: one chunk interval, one sampling interval and
    // timer lateness.
    EXPECT_LE(lost, 1'000 + 200 + kSchedulingSlackMs) << "lost " << lost << " ms";
    // What was kept replays: the players stand where they were fed.
    const ContentSnapshot last = playback.StateAt(session, session.EndMs);
    ASSERT_EQ(last.Teams.constFirst().Players.size(), 4);
    // The child sets X to seconds since its start, so X in metres should match the session's
    // length in seconds; 0.25 m allows a quarter second between feed times and the session's
    // recorded start and end.
    EXPECT_NEAR(last.Teams.constFirst().Players.constFirst().X, (session.EndMs - session.StartMs) / 1000.0,
                0.25);
}

} // namespace
