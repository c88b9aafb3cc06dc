/*
 * Drives BridgeSession through fakes: FakeBridge scripts the result of each connect attempt and
 * raises the client's signals, FakeSettings serves one editable setting and counts content-config
 * loads, and RecordingLogService keeps every log line for exact checks. The BridgeSessionTest
 * fixture swaps the session's clock and scheduler for a fake millisecond counter and a queue that
 * AdvanceTo drains, so snapshot throttling can be traced to the millisecond, while Receive pumps
 * Qt events so queued deliveries land before assertions. Connect-loop, stale-snapshot,
 * pause-length and processing-thread cases instead wait in real time through WaitUntil.
 * Parameterised suites cover ignored message ids, rejected snapshot bodies and each pause of the
 * connect loop.
 */
#include "services/BridgeSession.h"
#include "messages.pb.h"
#include "protocol/SyncMessageCodec.h"
#include "services/IBridgeServerService.h"
#include "services/ISettingsService.h"
#include "support/EventLoopWait.h"
#include "support/RecordingLogService.h"
#include "sync_received.pb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <qcorosignal.h>

#include <chrono>
#include <deque>
#include <functional>
#include <stdexcept>

namespace {

// Stands in for the bridge client: each Connect takes the next scripted
// outcome; a success raises OnConnected like the real client.
class FakeBridge final : public IBridgeServerService
{
public:
    // Records each attempt's address and time before its outcome is known, so failed attempts
    // count too. A held attempt skips the scripted queue: it waits for m_release, then succeeds
    // without consuming an outcome.
    QCoro::Task<void> Connect(QString ip, int port) override
    {
        attempts.append(ip + QLatin1Char(':') + QString::number(port));
        attemptTimes.push_back(std::chrono::steady_clock::now());
        if (holdNextConnect) {
            holdNextConnect = false;
            // Suspends until m_release times out, which ReleaseHeldConnect triggers with a
            // zero-length start.
            auto released = qCoro(&m_release, &QTimer::timeout);
            co_await std::move(released);
            Q_EMIT OnConnected(ip);
            co_return;
        }
        // The front outcome decides, and an empty queue means failure. For example, {false, false,
        // true} gives two thrown failures and then a success, and a fourth call fails; retry_pause
        // relies on this to fail forever.
        const bool succeed = !outcomes.empty() && outcomes.front();
        if (!outcomes.empty()) {
            outcomes.pop_front();
        }
        if (!succeed) {
            // The session logs this text after "Failed to connect to bridge server: ", as
            // ConnectLoopRetriesWithFreshSettingsUntilConnected expects.
            throw std::runtime_error("Connection refused");
        }
        Q_EMIT OnConnected(ip);
        co_return;
    }
    void SendMsg(std::int32_t, std::int32_t, const QByteArray&) override {}
    void SendControlCommand(const QString&, const QString&, std::int32_t, const QString&) override {}
    void Dispose() override {}
    // Lets the held attempt succeed.
    void ReleaseHeldConnect() { m_release.start(0); }

    // Scripted results, used front first, one per attempt that is not held.
    std::deque<bool> outcomes;
    // The "ip:port" of every attempt in call order, held ones included.
    QStringList attempts;
    // Monotonic time of each attempt, kept in step with attempts; MeasurePauses reads it.
    std::vector<std::chrono::steady_clock::time_point> attemptTimes;
    // The next Connect waits for ReleaseHeldConnect, then succeeds.
    bool holdNextConnect = false;

private:
    // Its timeout is the only thing that lets a held Connect go on.
    QTimer m_release;
};

// Serves one ContentControlSetting that tests edit in place or take away; with setting null,
// Setting() returns null, and the connect loop then makes no attempt.
class FakeSettings final : public ISettingsService
{
public:
    FakeSettings() : setting(std::make_unique<ContentControlSetting>()) {}
    ContentControlSetting* Setting() override
    {
        // Each read is timed so the no_settings_pause case can measure the gap between the loop's
        // looks for settings.
        settingReads.push_back(std::chrono::steady_clock::now());
        return setting.get();
    }
    void LoadSetting() override {}
    SettingSaveResult SaveSetting() override { return {}; }
    QString GetLocalIPAddress() override { return QStringLiteral("127.0.0.1"); }
    bool IsVirtualAdapter(const NetworkAdapter&) const override { return false; }
    std::optional<ContentExportData> LoadContentConfig(const QString& name) override
    {
        // Counted whether or not the name is known, so a repeat load of one content shows up in
        // loads.
        ++loads;
        if (!knownContents.contains(name)) {
            // Unknown names give no config, which the session logs as a failed load of the local
            // content config.
            return std::nullopt;
        }
        ContentExportData data;
        data.ContentName = name;
        return data;
    }
    ServerLauncherConfig GetServerLauncherConfig() override { return {}; }

    std::unique_ptr<ContentControlSetting> setting;
    QStringList knownContents;
    int loads = 0;
    std::vector<std::chrono::steady_clock::time_point> settingReads;
};

// One team in a built snapshot; players sets how many player entries it gets, and 0 gives a team
// with none.
struct TeamState
{
    std::string id;
    std::string stage;
    std::string area;
    int players = 1;
};

// The tag becomes the snapshot id that m_processed records; each team is named "Team <id>" with
// players "<id>-p0", "<id>-p1" and so on, and the encoded size fills the frame's length field.
MessageInfo SnapshotFrame(const std::string& content, const std::vector<TeamState>& teams,
                          const std::string& tag = {})
{
    SyncContentData data;
    data.set_id(tag);
    data.set_contentname(content);
    for (const TeamState& t : teams) {
        SyncTeamData* team = data.add_teams();
        team->set_id(t.id);
        team->set_teamname("Team " + t.id);
        team->set_curstage(t.stage);
        team->set_curarea(t.area);
        for (int i = 0; i < t.players; ++i) {
            team->add_players()->set_id(t.id + "-p" + std::to_string(i));
        }
    }
    const QByteArray body = SyncMessageCodec::Encode(data);
    return MessageInfo{BridgeSession::kSnapshotMessageId, static_cast<std::int32_t>(body.size()), 1, 0, body};
}

class BridgeSessionTest : public ::testing::Test
{
protected:
    // Long enough for a burst of frames handled in one go, short for a test.
    static constexpr std::chrono::milliseconds kUndecodableWarningTime{500};

    BridgeSessionTest()
    {
        BridgeSession::Options options;
        // Clock reads m_now, which starts at 1,000,000 and moves only through AdvanceTo, so the
        // throttle sees no real time.
        options.Clock = [this] { return m_now; };
        // In place of a timer, each delayed update is recorded with its delay and queued with its
        // due time; nothing runs until AdvanceTo reaches that time.
        options.Scheduler = [this](std::int64_t delayMs, std::function<void()> action) {
            m_delays.push_back(delayMs);
            m_scheduled.push_back({m_now + delayMs, std::move(action)});
        };
        // 1 ms waits keep connect-loop tests short; the retry log line still says "5 seconds", as
        // the tests expect.
        options.Retry.InitialDelay = std::chrono::milliseconds(1);
        options.Retry.ConnectedCheckDelay = std::chrono::milliseconds(1);
        options.Retry.RetryDelay = std::chrono::milliseconds(1);
        // Now gives the wall time stamped on Status, so status tests set m_wallNow directly.
        options.Now = [this] { return m_wallNow; };
        options.UndecodableWarningTime = kUndecodableWarningTime;
        m_session = std::make_unique<BridgeSession>(m_bridge, m_settings, m_log, std::move(options));
        // Collects processed ids in delivery order; the session is the context object, so the
        // lambda runs on the session's thread.
        QObject::connect(
            m_session.get(), &BridgeSession::SnapshotProcessed, m_session.get(),
            [this](std::shared_ptr<const ContentSnapshot> s) { m_processed.push_back(s->Id.toStdString()); });
    }

    // Moves the fake clock on, running delayed updates that fall due.
    void AdvanceTo(std::int64_t now)
    {
        // Due actions run front first, and m_now is set to each action's due time before it runs,
        // so anything it schedules counts from that moment rather than from the target.
        while (!m_scheduled.empty() && m_scheduled.front().first <= now) {
            auto [due, action] = std::move(m_scheduled.front());
            m_scheduled.pop_front();
            m_now = due;
            action();
        }
        // Set last so time reaches the target even when nothing was due.
        m_now = now;
    }
    void Receive(const MessageInfo& frame)
    {
        Q_EMIT m_bridge.OnMessageReceived(frame);
        // Lets queued SnapshotProcessed deliveries reach m_processed before the test looks.
        QCoreApplication::processEvents();
    }

    std::int64_t m_now = 1'000'000;
    QDateTime m_wallNow = QDateTime(QDate(2024, 5, 1), QTime(14, 0, 0));
    std::deque<std::pair<std::int64_t, std::function<void()>>> m_scheduled;
    std::vector<std::int64_t> m_delays;
    FakeBridge m_bridge;
    FakeSettings m_settings;
    RecordingLogService m_log;
    std::unique_ptr<BridgeSession> m_session;
    std::vector<std::string> m_processed;
};

TEST_F(BridgeSessionTest, SnapshotsTenMillisecondsApartAreCollapsedToTheNewest)
{
    const std::int64_t start = m_now;
    for (int i = 1; i <= 20; ++i) {
        // Frame i arrives at start + 10(i−1) ms: frame 1 at 0, frame 10 at 90, frame 20 at 190.
        AdvanceTo(start + (i - 1) * 10);
        Receive(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, std::to_string(i)));
        if (i == 1) {
            // The first frame has nothing before it in the interval, so it is handled inside
            // Receive.
            EXPECT_EQ(m_processed, std::vector<std::string>{"1"});
        }
    }
    // Runs the update still pending, which falls due at start + 200.
    AdvanceTo(start + 1000);
    QCoreApplication::processEvents();
    // Processed at once, then at each 100 ms boundary, ending with the newest.
    EXPECT_EQ(m_processed, (std::vector<std::string>{"1", "10", "20"}));
    // Frame 2 at 10 ms schedules an update 90 ms later, due at 100, when frame 10 is newest; frame
    // 11 at 100 schedules one 100 ms later, due at 200, when frame 20 is newest. Every frame in
    // between is dropped.
    EXPECT_EQ(m_delays, (std::vector<std::int64_t>{90, 100}));
    EXPECT_EQ(m_session->LatestSnapshot()->Id, QStringLiteral("20"));
}

// The window may fall behind the bridge; what waits for it is the newest
// processed snapshot alone, never a queue of them.
TEST_F(BridgeSessionTest, ASlowWindowGetsOnlyTheNewestSnapshot)
{
    for (int i = 1; i <= 30; ++i) {
        AdvanceTo(m_now + 100);
        // No events are pumped between emits, as with a busy window; frames 100 ms apart are not
        // throttled, yet none reaches m_processed yet.
        Q_EMIT m_bridge.OnMessageReceived(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, std::to_string(i)));
    }
    EXPECT_TRUE(m_processed.empty());
    QCoreApplication::processEvents();
    // One pump delivers only frame 30; the other 29 are counted and logged in a single warning.
    EXPECT_EQ(m_processed, std::vector<std::string>{"30"});
    EXPECT_EQ(m_log.Count(QStringLiteral("[WARNING] Bridge snapshots skipped while the window was busy: 29")),
              1);

    // The skipped count is logged at most every 10 s.
    for (int i = 31; i <= 33; ++i) {
        // Frames 31 and 32 are skipped and 33 is delivered, but the count of 2 waits because the
        // last report was under the interval ago.
        AdvanceTo(m_now + 100);
        Q_EMIT m_bridge.OnMessageReceived(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, std::to_string(i)));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(m_processed, (std::vector<std::string>{"30", "33"}));
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[WARNING] Bridge snapshots skipped")), 1);
    // Once the interval has passed, frame 34's delivery logs the pending count of 2.
    AdvanceTo(m_now + BridgeSession::kSkippedReportIntervalMs);
    Receive(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, "34"));
    EXPECT_EQ(m_log.Count(QStringLiteral("[WARNING] Bridge snapshots skipped while the window was busy: 2")),
              1);
    EXPECT_EQ(m_processed.back(), "34");
}

// A name that is not UTF-8 marks only itself; the snapshot and its other
// teams still reach the window.
TEST_F(BridgeSessionTest, TextThatIsNotUtf8DoesNotCostTheSnapshot)
{
    // Built from the received-side message types, with one team name holding bytes that are not
    // valid UTF-8.
    ReceivedContentData data;
    data.set_id("bad");
    data.set_contentname("Demo");
    ReceivedTeamData* bad = data.add_teams();
    bad->set_id("t1");
    // The length is given so all five bytes are kept as they are.
    bad->set_teamname(std::string("Red\xc3\x28", 5));
    bad->add_players()->set_id("p1");
    ReceivedTeamData* good = data.add_teams();
    good->set_id("t2");
    good->set_teamname("Blue");
    good->add_players()->set_id("p2");
    const QByteArray body = SyncMessageCodec::Encode(data);
    Receive(
        MessageInfo{BridgeSession::kSnapshotMessageId, static_cast<std::int32_t>(body.size()), 1, 0, body});

    EXPECT_EQ(m_processed, std::vector<std::string>{"bad"});
    const auto latest = m_session->LatestSnapshot();
    ASSERT_TRUE(latest != nullptr);
    ASSERT_EQ(latest->Teams.size(), 2);
    // The bad sequence turns into U+FFFD with the following '(' kept, and the other team's name is
    // untouched.
    EXPECT_EQ(latest->Teams[0].TeamName, QStringLiteral("Red\uFFFD("));
    EXPECT_EQ(latest->Teams[1].TeamName, QStringLiteral("Blue"));
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[ERROR]")), 1); // the missing stage export only
}

// Once no snapshot has come for longer than any team stays listed, the one
// kept for team selection is let go; a new one is kept again.
TEST(BridgeSessionStaleTest, LatestSnapshotIsLetGoAfterSilence)
{
    FakeBridge bridge;
    FakeSettings settings;
    RecordingLogService log;
    std::int64_t now = 1'000'000;
    BridgeSession::Options options;
    // No Scheduler is set, so expiry and trailing updates use the session's own timers, run by
    // WaitUntil's event loop; the local counter moves only when the test changes it.
    options.Clock = [&now] { return now; };
    // A 30 ms lifetime lets the release happen within a short wait.
    options.SnapshotLifetime = std::chrono::milliseconds(30);
    BridgeSession session(bridge, settings, log, std::move(options));
    Q_EMIT bridge.OnMessageReceived(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, "first"));
    ASSERT_TRUE(WaitUntil([&] { return session.LatestSnapshot() != nullptr; }));
    EXPECT_EQ(session.LatestSnapshot()->Id, QStringLiteral("first"));
    ASSERT_TRUE(WaitUntil([&] { return session.LatestSnapshot() == nullptr; }));
    now += BridgeSession::kProcessIntervalMs; // past the interval: processed at once
    Q_EMIT bridge.OnMessageReceived(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, "second"));
    ASSERT_TRUE(WaitUntil([&] { return session.LatestSnapshot() != nullptr; }));
    EXPECT_EQ(session.LatestSnapshot()->Id, QStringLiteral("second"));
}

TEST_F(BridgeSessionTest, SingleSnapshotAfterSilenceIsProcessedAtOnce)
{
    Receive(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, "first"));
    // 60 s later the throttle interval has long passed, so the second frame is handled inside
    // Receive and no delayed update is ever scheduled.
    AdvanceTo(m_now + 60'000);
    Receive(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, "later"));
    EXPECT_EQ(m_processed, (std::vector<std::string>{"first", "later"}));
    EXPECT_TRUE(m_delays.empty());
}

struct IgnoredFrameCase
{
    const char* name;
    std::int32_t messageId;
};

class BridgeSessionIgnoredFrameTest : public BridgeSessionTest,
                                      public ::testing::WithParamInterface<IgnoredFrameCase>
{
};

TEST_P(BridgeSessionIgnoredFrameTest, FramesOtherThanSnapshotsAreIgnored)
{
    // A valid snapshot body under a different message id, so the id alone decides that it is
    // ignored.
    MessageInfo frame = SnapshotFrame("Demo", {{"t1", "S1", "A"}});
    frame.MessageId = GetParam().messageId;
    Receive(frame);
    EXPECT_TRUE(m_processed.empty());
    // Not even a log line is written for such a frame.
    EXPECT_TRUE(m_log.Lines().isEmpty());
    EXPECT_TRUE(m_session->LatestSnapshot() == nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ids, BridgeSessionIgnoredFrameTest,
                         ::testing::Values(IgnoredFrameCase{"control", 503}, IgnoredFrameCase{"heartbeat", 0},
                                           IgnoredFrameCase{"unknown", 502}),
                         [](const ::testing::TestParamInfo<IgnoredFrameCase>& info) {
                             // Each case's name becomes its test name.
                             return std::string(info.param.name);
                         });

struct RejectedSnapshotCase
{
    const char* name;
    QByteArray body;
    const char* logPrefix;
};

class BridgeSessionRejectedTest : public BridgeSessionTest,
                                  public ::testing::WithParamInterface<RejectedSnapshotCase>
{
};

TEST_P(BridgeSessionRejectedTest, RejectedSnapshotLogsOneErrorAndKeepsTheLatest)
{
    // Sets a latest snapshot first; the log is cleared because this frame already logs its missing
    // content config and its first progress.
    Receive(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, "good"));
    m_log.Clear();
    // 500 ms later, so the throttle handles the bad frame at once instead of scheduling it.
    AdvanceTo(m_now + 500);
    const QByteArray& body = GetParam().body;
    Receive(MessageInfo{501, static_cast<std::int32_t>(body.size()), 1, 0, body});
    const QStringList lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().startsWith(QString::fromLatin1(GetParam().logPrefix)))
        << qPrintable(lines.front());
    // A rejected body neither replaces nor clears the latest, and nothing new is delivered.
    EXPECT_EQ(m_session->LatestSnapshot()->Id, QStringLiteral("good"));
    EXPECT_EQ(m_processed.size(), 1u);
}

// Each body is rejected with exactly one log line: an empty body and a body with no teams share
// one message, while a body cut to its first nine bytes fails in the codec.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BridgeSessionRejectedTest,
    ::testing::Values(
        RejectedSnapshotCase{"empty_body", QByteArray(), "[ERROR] Content data is null or teams are empty"},
        RejectedSnapshotCase{"no_teams", SnapshotFrame("Demo", {}).Body,
                             "[ERROR] Content data is null or teams are empty"},
        RejectedSnapshotCase{"truncated", SnapshotFrame("Demo", {{"t1", "S1", "A"}}).Body.left(9),
                             "[ERROR] RPC_B2OSyncContent error: SyncMessageCodec::ParseError: "}),
    [](const ::testing::TestParamInfo<RejectedSnapshotCase>& info) { return std::string(info.param.name); });

// Connected, yet every snapshot frame fails to decode: the header's
// indicator says so while they keep coming, and goes back a while after
// they stop, or at once when the connection is lost.
TEST_F(BridgeSessionTest, UndecodableSnapshotsRaiseTheWarningWhileTheyKeepComing)
{
    std::vector<bool> changes;
    QObject::connect(m_session.get(), &BridgeSession::UndecodableSnapshotsChanged, m_session.get(),
                     [&changes](bool undecodable) { changes.push_back(undecodable); });
    // A valid body cut to nine bytes, reused for every bad frame.
    const QByteArray bad = SnapshotFrame("Demo", {{"t1", "S1", "A"}}).Body.left(9);
    const MessageInfo badFrame{501, static_cast<std::int32_t>(bad.size()), 1, 0, bad};

    Receive(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, "good"));
    EXPECT_FALSE(m_session->HasUndecodableSnapshots()) << "a good snapshot raises nothing";
    for (int i = 0; i < 30; ++i) { // three seconds at 10 Hz
        AdvanceTo(m_now + 100);
        Receive(badFrame);
    }
    EXPECT_TRUE(m_session->HasUndecodableSnapshots());
    EXPECT_EQ(changes, std::vector<bool>{true}) << "one change, not one per frame";

    // They stop: the warning ends by itself.
    ASSERT_TRUE(WaitUntil([&] { return !m_session->HasUndecodableSnapshots(); },
                          static_cast<int>(kUndecodableWarningTime.count()) * 10));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    // A lost connection ends it at once.
    AdvanceTo(m_now + 2000);
    Receive(badFrame);
    ASSERT_TRUE(m_session->HasUndecodableSnapshots());
    // A connect and then a disconnect; the disconnect clears the warning without waiting for it to
    // expire.
    Q_EMIT m_bridge.OnConnected(QStringLiteral("127.0.0.1"));
    QCoreApplication::processEvents();
    Q_EMIT m_bridge.OnDisconnected(QStringLiteral("127.0.0.1"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_session->HasUndecodableSnapshots());
}

TEST_F(BridgeSessionTest, MissingContentConfigIsReportedOncePerContent)
{
    for (int i = 0; i < 4; ++i) {
        AdvanceTo(m_now + 200);
        // i % 2 alternates Phantom, Ghost, Phantom, Ghost, and 200 ms gaps keep every frame clear
        // of the throttle.
        Receive(SnapshotFrame(i % 2 ? "Ghost" : "Phantom", {{"t1", "S1", "A"}}));
    }
    EXPECT_EQ(m_log.Count(QStringLiteral("[ERROR] Error: Failed to load local content config for: Ghost")),
              1);
    EXPECT_EQ(m_log.Count(QStringLiteral("[ERROR] Error: Failed to load local content config for: Phantom")),
              1);
}

TEST_F(BridgeSessionTest, LoadedContentConfigIsReadOnlyOnce)
{
    m_settings.knownContents = {QStringLiteral("Demo")};
    for (int i = 0; i < 3; ++i) {
        AdvanceTo(m_now + 200);
        Receive(SnapshotFrame("Demo", {{"t1", "S1", "A"}}));
    }
    // Three snapshots of one known content load its config once.
    EXPECT_EQ(m_settings.loads, 1);
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[ERROR]")), 0);
}

TEST_F(BridgeSessionTest, ProgressChangesAreLoggedOnce)
{
    // First snapshot: t1 logs its first progress, while the team with no players logs nothing.
    // Second: t1 moves from area A to B. Third: no change, no line. Fourth: t2 appears with an
    // empty area, giving "S2-".
    const std::vector<std::vector<TeamState>> snapshots = {
        {{"t1", "S1", "A"}, {"empty", "S9", "Z", 0}},
        {{"t1", "S1", "B"}},
        {{"t1", "S1", "B"}},
        {{"t1", "S1", "B"}, {"t2", "S2", ""}},
    };
    for (const auto& teams : snapshots) {
        AdvanceTo(m_now + 200);
        Receive(SnapshotFrame("Demo", teams));
    }
    const QStringList warnings = m_log.LinesStartingWith(QStringLiteral("[WARNING]"));
    EXPECT_EQ(warnings,
              (QStringList{QStringLiteral("[WARNING] Team: t1, Team t1, first progress: S1-A"),
                           QStringLiteral("[WARNING] Team: t1, Team t1, progress from: S1-A, to: S1-B"),
                           QStringLiteral("[WARNING] Team: t2, Team t2, first progress: S2-")}));
}

// Two teams under one id: the first is the team; the other is reported once.
TEST_F(BridgeSessionTest, SecondTeamUnderAnIdIsIgnoredAndReportedOnce)
{
    // Areas A, B, B: the first snapshot logs t1, the duplicate t1 and t2; the second logs t1
    // moving to B; the third changes nothing. So the duplicate is reported once over three
    // snapshots.
    for (const char* area : {"A", "B", "B"}) {
        AdvanceTo(m_now + 200);
        Receive(SnapshotFrame("Demo", {{"t1", "S1", area}, {"t1", "S9", "Z"}, {"t2", "S2", "A"}}));
    }
    const QStringList warnings = m_log.LinesStartingWith(QStringLiteral("[WARNING]"));
    EXPECT_EQ(warnings,
              (QStringList{
                  QStringLiteral("[WARNING] Team: t1, Team t1, first progress: S1-A"),
                  QStringLiteral("[WARNING] Team id reported more than once in a snapshot, only the first is "
                                 "shown: t1"),
                  QStringLiteral("[WARNING] Team: t2, Team t2, first progress: S2-A"),
                  QStringLiteral("[WARNING] Team: t1, Team t1, progress from: S1-A, to: S1-B"),
              }));
}

// However many ids are doubled, the reports stop at a bound.
TEST_F(BridgeSessionTest, DuplicateIdReportsAreBounded)
{
    // 300 ids, each appearing twice, could give 300 duplicate reports.
    std::vector<TeamState> teams;
    for (int i = 0; i < 300; ++i) {
        const std::string id = QStringLiteral("t%1").arg(i).toStdString();
        teams.push_back({id, "S", "A"});
        teams.push_back({id, "S", "A"});
    }
    Receive(SnapshotFrame("Demo", teams));
    // The count matches the worker's bound exactly, not just stays below it.
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[WARNING] Team id reported more than once")),
              BridgeSnapshotWorker::kMaxReportedDuplicateIds);
}

TEST_F(BridgeSessionTest, ProgressLinesQuoteBoundedExcerptsOfTheBridgesTexts)
{
    // The id and stage are both 10,000 bytes; the team name, "Team " plus the id, is longer still.
    const std::string id(10'000, 'i');
    const std::string stage(10'000, 's');
    AdvanceTo(m_now + 200);
    Receive(SnapshotFrame("Demo", {{id, stage, "A"}}));
    const QStringList warnings = m_log.LinesStartingWith(QStringLiteral("[WARNING]"));
    ASSERT_EQ(warnings.size(), 1);
    // An excerpt keeps 4096 characters, then an ellipsis and the full byte length; the progress
    // text is the stage plus "-A", so 10,000 + 2 = 10,002 bytes.
    const QString excerpt = QString(4096, QLatin1Char('i')) + QStringLiteral("\u2026 (10000 bytes)");
    EXPECT_TRUE(
        warnings[0].startsWith(QStringLiteral("[WARNING] Team: ") + excerpt + QStringLiteral(", Team ")));
    EXPECT_TRUE(
        warnings[0].endsWith(QString(4096, QLatin1Char('s')) + QStringLiteral("\u2026 (10002 bytes)")));
    // Three excerpts (id, team name, progress), each about 4200 characters at most, bound the
    // whole line.
    EXPECT_LT(warnings[0].size(), 3 * 4200);
}

TEST_F(BridgeSessionTest, ConnectionStateFollowsTheBridgeClient)
{
    std::vector<bool> changes;
    QObject::connect(m_session.get(), &BridgeSession::IsConnectedChanged, m_session.get(),
                     [&](bool value) { changes.push_back(value); });
    Q_EMIT m_bridge.OnConnected(QStringLiteral("127.0.0.1"));
    // A repeated connect raises no second change.
    Q_EMIT m_bridge.OnConnected(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(WaitUntil([&] { return m_session->IsConnected(); }));
    Q_EMIT m_bridge.OnDisconnected(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(WaitUntil([&] { return !m_session->IsConnected(); }));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// The team column tells the operator where the bridge stands: connecting,
// connected, or lost, to which address and since when.
TEST_F(BridgeSessionTest, StatusFollowsTheConnectionWithAddressAndSince)
{
    const QDateTime start = m_wallNow;
    const QString address = QStringLiteral("127.0.0.1:7799");
    EXPECT_EQ(m_session->Status(), (BridgeStatus{BridgeLinkState::Connecting, address, start}));
    std::vector<BridgeStatus> changes;
    QObject::connect(m_session.get(), &BridgeSession::StatusChanged, m_session.get(),
                     [&](const BridgeStatus& status) { changes.push_back(status); });

    struct Step
    {
        const char* event;
        int minutesLater;
        BridgeStatus expected;
    };
    const QDateTime t1 = start.addSecs(60);
    const QDateTime t2 = start.addSecs(120);
    const QDateTime t4 = start.addSecs(240);
    // Each step sets the wall clock to start + minutesLater minutes before its event, so "since"
    // can be checked against it.
    const std::vector<Step> steps = {
        {"connected", 1, {BridgeLinkState::Connected, address, t1}},
        {"disconnected", 2, {BridgeLinkState::Lost, address, t2}},
        // Further drops while lost keep the time it was lost.
        {"disconnected", 3, {BridgeLinkState::Lost, address, t2}},
        {"connected", 4, {BridgeLinkState::Connected, address, t4}},
    };
    for (const Step& step : steps) {
        m_wallNow = start.addSecs(60 * step.minutesLater);
        if (QByteArray(step.event) == "connected") {
            Q_EMIT m_bridge.OnConnected(QStringLiteral("127.0.0.1"));
        } else {
            Q_EMIT m_bridge.OnDisconnected(QStringLiteral("127.0.0.1"));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(m_session->Status(), step.expected) << step.event << " at +" << step.minutesLater;
    }
    // Three changes, not four: the second drop leaves the status equal to the first, so nothing is
    // emitted.
    EXPECT_EQ(changes.size(), 3u);
}

// A saved address the loop already uses changes nothing; a new one is tried
// at once, even while the loop waits an hour before its next attempt.
TEST_F(BridgeSessionTest, NewAddressIsTriedAtOnceWhateverTheLoopIsWaitingFor)
{
    BridgeSession::Options options;
    options.Retry.InitialDelay = std::chrono::milliseconds(1);
    options.Retry.ConnectedCheckDelay = std::chrono::milliseconds(1);
    // An hour's retry pause, so any second attempt seen within the test must come from the address
    // change.
    options.Retry.RetryDelay = std::chrono::hours(1);
    options.Now = [this] { return m_wallNow; };
    BridgeSession session(m_bridge, m_settings, m_log, std::move(options));
    // The first attempt fails and the loop then waits the hour; the second outcome serves the new
    // address.
    m_bridge.outcomes = {false, true};
    auto loop = session.ConnectToBridgeServerWithRetry();
    ASSERT_TRUE(WaitUntil(
        [&] { return m_log.Count(QStringLiteral("[WARNING] Retrying connection in 5 seconds...")) == 1; }));

    // The saved address is unchanged, so no attempt is made.
    session.ApplyBridgeAddress();
    Settle(20);
    EXPECT_EQ(m_bridge.attempts, QStringList{QStringLiteral("127.0.0.1:7799")});

    m_wallNow = m_wallNow.addSecs(30);
    m_settings.setting->BridgeServerIP = QStringLiteral("127.0.0.2");
    m_settings.setting->BridgeServerPort = 7801;
    // The status turns to Connecting with the new address and the current wall time at once; the
    // attempt does not wait out the hour.
    session.ApplyBridgeAddress();
    EXPECT_EQ(session.Status(),
              (BridgeStatus{BridgeLinkState::Connecting, QStringLiteral("127.0.0.2:7801"), m_wallNow}));
    ASSERT_TRUE(WaitUntil([&] { return session.IsConnected(); }));
    EXPECT_EQ(m_bridge.attempts,
              (QStringList{QStringLiteral("127.0.0.1:7799"), QStringLiteral("127.0.0.2:7801")}));
    EXPECT_EQ(session.Status().State, BridgeLinkState::Connected);
    EXPECT_EQ(session.Status().Address, QStringLiteral("127.0.0.2:7801"));
    ASSERT_TRUE(WaitUntil(
        [&] { return m_log.Count(QStringLiteral("[INFO] Bridge server connected successfully")) == 1; }));
    EXPECT_EQ(
        m_log.Count(QStringLiteral("[INFO] Bridge server address changed to 127.0.0.2:7801, reconnecting")),
        1);
}

// Events of the old client that were still on their way when the address
// changed say nothing about the new address.
TEST_F(BridgeSessionTest, EventsOfTheReplacedClientAreIgnored)
{
    m_bridge.outcomes = {true};
    auto loop = m_session->ConnectToBridgeServerWithRetry();
    ASSERT_TRUE(WaitUntil(
        [&] { return m_log.Count(QStringLiteral("[INFO] Bridge server connected successfully")) == 1; }));
    std::vector<bool> changes;
    QStringList replaced;
    QObject::connect(m_session.get(), &BridgeSession::IsConnectedChanged, m_session.get(),
                     [&](bool value) { changes.push_back(value); });
    // The replacement is announced before the drop it causes.
    QObject::connect(m_session.get(), &BridgeSession::AddressReplaced, m_session.get(),
                     [&](const QString& address) {
                         replaced.append(address);
                         EXPECT_TRUE(changes.empty());
                     });

    // Holds the next attempt so the state between the replacement and the new connection can be
    // checked.
    m_bridge.holdNextConnect = true;
    m_settings.setting->BridgeServerPort = 7802;
    // Queued before the replacement: the old connection coming and going.
    Q_EMIT m_bridge.OnConnected(QStringLiteral("127.0.0.1"));
    Q_EMIT m_bridge.OnDisconnected(QStringLiteral("127.0.0.1"));
    m_session->ApplyBridgeAddress();
    // The replacement drops the connected state at once.
    EXPECT_FALSE(m_session->IsConnected());
    Settle(20);
    EXPECT_FALSE(m_session->IsConnected());
    EXPECT_EQ(m_session->Status().State, BridgeLinkState::Connecting);
    m_bridge.ReleaseHeldConnect();
    ASSERT_TRUE(WaitUntil([&] { return m_session->IsConnected(); }));
    // false from the replacement and true from the held attempt; the old client's queued connect
    // and disconnect add nothing.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(replaced, QStringList{QStringLiteral("127.0.0.1:7802")});
    EXPECT_EQ(m_bridge.attempts.back(), QStringLiteral("127.0.0.1:7802"));
}

TEST_F(BridgeSessionTest, ConnectLoopRetriesWithFreshSettingsUntilConnected)
{
    m_bridge.outcomes = {false, false, true};
    bool done = false;
    auto loop = [&]() -> QCoro::Task<void> {
        co_await m_session->ConnectToBridgeServerWithRetry();
        done = true;
    };
    auto task = loop();
    // The port is changed after the first attempt; later attempts read the settings again and use
    // 7800.
    ASSERT_TRUE(WaitUntil([&] { return m_bridge.attempts.size() == 1; }));
    m_settings.setting->BridgeServerPort = 7800;
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(m_bridge.attempts.size(), 3);
    EXPECT_EQ(m_bridge.attempts.back(), QStringLiteral("127.0.0.1:7800"));
    // Each round logs the address, the error and the retry line; the third attempt succeeds.
    EXPECT_EQ(m_log.Lines(),
              (QStringList{
                  QStringLiteral("[INFO] Connecting to bridge server 127.0.0.1:7799..."),
                  QStringLiteral("[ERROR] Failed to connect to bridge server: Connection refused"),
                  QStringLiteral("[WARNING] Retrying connection in 5 seconds..."),
                  QStringLiteral("[INFO] Connecting to bridge server 127.0.0.1:7800..."),
                  QStringLiteral("[ERROR] Failed to connect to bridge server: Connection refused"),
                  QStringLiteral("[WARNING] Retrying connection in 5 seconds..."),
                  QStringLiteral("[INFO] Connecting to bridge server 127.0.0.1:7800..."),
                  QStringLiteral("[INFO] Bridge server connected successfully"),
              }));
}

TEST_F(BridgeSessionTest, ConnectLoopWaitsWhileThereAreNoSettings)
{
    // A moved-from unique_ptr is null, so Setting() returns null until it is put back.
    auto kept = std::move(m_settings.setting);
    auto task = m_session->ConnectToBridgeServerWithRetry();
    QElapsedTimer spin;
    spin.start();
    // 30 ms of events, during which the loop must not attempt.
    while (spin.elapsed() < 30) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_TRUE(m_bridge.attempts.isEmpty());
    m_bridge.outcomes = {true};
    // Restoring the setting lets the loop's next look find it and connect.
    m_settings.setting = std::move(kept);
    ASSERT_TRUE(WaitUntil([&] { return m_bridge.attempts.size() == 1; }));
    ASSERT_TRUE(WaitUntil(
        [&] { return m_log.Count(QStringLiteral("[INFO] Bridge server connected successfully")) == 1; }));
}

// No pause of the connection loop ends early: a coarse timer may end a
// 5 s pause at 4.75 s. Each case makes one pause last kMeasuredPause (the others
// 1 ms) and reads the monotonic clock, which the loop's timers run on, where
// that pause begins and where it ends, as often as the loop passes it.
enum class PauseEnd
{
    FirstAttempt,     // from the start of the loop to its first attempt
    NextAttempt,      // from a failed attempt to the next one
    ConnectedLine,    // from a successful attempt to the line saying so
    NextSettingsRead, // from one look for the settings to the next
};

// initial, check and retry choose which Retry delay is kMeasuredPause; outcomes scripts the
// bridge, and withSettings false removes the setting.
struct LoopPauseCase
{
    const char* name;
    bool initial;
    bool check;
    bool retry;
    std::deque<bool> outcomes;
    bool withSettings;
    PauseEnd measured;
    int pauses;   // how many of them are measured in one session
    int sessions; // how many sessions are measured

    // gtest prints the case name instead of the struct's bytes.
    friend void PrintTo(const LoopPauseCase& c, std::ostream* os) { *os << c.name; }
};

class BridgeSessionLoopPauseTest : public ::testing::TestWithParam<LoopPauseCase>
{
};

using PauseClock = std::chrono::steady_clock;
// The measured pause; the other pauses last 1 ms.
constexpr std::chrono::milliseconds kMeasuredPause{150};

// Runs one session's loop until it passed the measured pause as often as
// the case asks; answers how long each of those pauses lasted.
std::vector<PauseClock::duration> MeasurePauses(const LoopPauseCase& c)
{
    using Clock = PauseClock;
    constexpr std::chrono::milliseconds kShort{1};
    FakeBridge bridge;
    // Outcomes are copied into this session's own bridge, so each session starts from the case's
    // script.
    bridge.outcomes = c.outcomes;
    FakeSettings settings;
    if (!c.withSettings) {
        settings.setting.reset();
    }
    RecordingLogService log;
    std::vector<Clock::time_point> connectedLines;
    // Times each connected line as it is logged; ConnectedLine measures from the last attempt to
    // the first such line.
    QObject::connect(&log, &ILogService::OnLogReceived, [&](const QString& line) {
        if (line == QStringLiteral("[INFO] Bridge server connected successfully")) {
            connectedLines.push_back(Clock::now());
        }
    });
    BridgeSession::Options options;
    options.Retry.InitialDelay = c.initial ? kMeasuredPause : kShort;
    options.Retry.ConnectedCheckDelay = c.check ? kMeasuredPause : kShort;
    options.Retry.RetryDelay = c.retry ? kMeasuredPause : kShort;
    BridgeSession session(bridge, settings, log, std::move(options));
    settings.settingReads.clear(); // the session's own look, before the loop

    // Taken just before the loop starts, so FirstAttempt includes the whole initial wait.
    const Clock::time_point started = Clock::now();
    auto loop = session.ConnectToBridgeServerWithRetry();
    std::vector<std::pair<Clock::time_point, Clock::time_point>> measured;
    // WaitUntil calls this again and again, so measured is rebuilt from scratch each time; it
    // returns true once enough pauses have been seen.
    const auto collect = [&] {
        measured.clear();
        switch (c.measured) {
        case PauseEnd::FirstAttempt:
            if (!bridge.attemptTimes.empty()) {
                measured.emplace_back(started, bridge.attemptTimes.front());
            }
            break;
        case PauseEnd::NextAttempt:
            // Consecutive attempts form pauses: n attempts give n − 1, so 6 pauses need 7
            // attempts.
            for (std::size_t i = 1; i < bridge.attemptTimes.size(); ++i) {
                measured.emplace_back(bridge.attemptTimes[i - 1], bridge.attemptTimes[i]);
            }
            break;
        case PauseEnd::ConnectedLine:
            if (!bridge.attemptTimes.empty() && !connectedLines.empty()) {
                measured.emplace_back(bridge.attemptTimes.back(), connectedLines.front());
            }
            break;
        case PauseEnd::NextSettingsRead:
            // The same pairing over settings reads, which stay apart by the retry pause while no
            // setting exists.
            for (std::size_t i = 1; i < settings.settingReads.size(); ++i) {
                measured.emplace_back(settings.settingReads[i - 1], settings.settingReads[i]);
            }
            break;
        }
        return static_cast<int>(measured.size()) >= c.pauses;
    };
    // A failed wait still returns what was measured; the caller then sees too few pauses.
    EXPECT_TRUE(WaitUntil(collect));
    std::vector<Clock::duration> lasted;
    for (const auto& [begun, ended] : measured) {
        lasted.push_back(ended - begun);
    }
    // The session goes while the loop may still wait: the loop ends with it.
    return lasted;
}

// A coarse timer ends a pause early only now and then, so each pause is
// measured several times.
TEST_P(BridgeSessionLoopPauseTest, PauseNeverEndsEarly)
{
    const LoopPauseCase& c = GetParam();
    for (int run = 0; run < c.sessions; ++run) {
        const std::vector<PauseClock::duration> lasted = MeasurePauses(c);
        EXPECT_GE(static_cast<int>(lasted.size()), c.pauses);
        for (const PauseClock::duration& pause : lasted) {
            // Any pause shorter than kMeasuredPause fails, with its length printed in
            // microseconds.
            EXPECT_GE(pause, kMeasuredPause)
                << std::chrono::duration_cast<std::chrono::microseconds>(pause).count() << " us";
        }
    }
}

// Single pauses (initial wait, connected check) are measured once in each of six sessions;
// repeating pauses (retry, no settings) six times in one session, where empty outcomes keep every
// attempt failing.
INSTANTIATE_TEST_SUITE_P(
    Pauses, BridgeSessionLoopPauseTest,
    ::testing::Values(
        LoopPauseCase{"initial_wait", true, false, false, {true}, true, PauseEnd::FirstAttempt, 1, 6},
        LoopPauseCase{"retry_pause", false, false, true, {}, true, PauseEnd::NextAttempt, 6, 1},
        LoopPauseCase{"connected_check", false, true, false, {true}, true, PauseEnd::ConnectedLine, 1, 6},
        LoopPauseCase{"no_settings_pause", false, false, true, {}, false, PauseEnd::NextSettingsRead, 6, 1}),
    [](const ::testing::TestParamInfo<LoopPauseCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// With the real clock and timers, and snapshots handled on their own thread
// as in the console: the trailing update still delivers the newest snapshot
// to the session's thread, and the session can go while one is pending.
TEST(BridgeSessionThreadTest, TrailingUpdateReachesTheSessionThread)
{
    QThread processing;
    // Started before the session, which is given this thread for processing.
    processing.start();
    FakeBridge bridge;
    FakeSettings settings;
    RecordingLogService log;
    std::vector<std::string> processed;
    std::vector<bool> onSessionThread;
    {
        BridgeSession::Options options;
        options.ProcessingThread = &processing;
        BridgeSession session(bridge, settings, log, std::move(options));
        // The session is the context object, so the lambda's thread can be compared with the
        // session's.
        QObject::connect(&session, &BridgeSession::SnapshotProcessed, &session,
                         [&](std::shared_ptr<const ContentSnapshot> s) {
                             processed.push_back(s->Id.toStdString());
                             onSessionThread.push_back(QThread::currentThread() == session.thread());
                         });
        // Two frames back to back: 1 is handled at once and 2 by the trailing update on a real
        // timer.
        Q_EMIT bridge.OnMessageReceived(SnapshotFrame("Demo", {{"t1", "S1", "A"}}, "1"));
        Q_EMIT bridge.OnMessageReceived(SnapshotFrame("Demo", {{"t1", "S1", "B"}}, "2"));
        ASSERT_TRUE(WaitUntil([&] { return !processed.empty() && processed.back() == "2"; }));
        EXPECT_EQ(processed.front(), "1");
        // Every delivery ran on the session's thread, not on the processing thread.
        EXPECT_EQ(onSessionThread, std::vector<bool>(processed.size(), true));
        // Leaves with a delayed update scheduled on the processing thread.
        Q_EMIT bridge.OnMessageReceived(SnapshotFrame("Demo", {{"t1", "S1", "B"}}, "3"));
        Q_EMIT bridge.OnMessageReceived(SnapshotFrame("Demo", {{"t1", "S1", "B"}}, "4"));
    }
    // The worker goes on its own thread, and its pending update with it;
    // one round trip through that thread's events shows it has gone.
    QObject onProcessing;
    // The helper object lives on the processing thread, so invoking on it runs there.
    onProcessing.moveToThread(&processing);
    QMetaObject::invokeMethod(
        &onProcessing, [] {}, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        &onProcessing, [&onProcessing] { onProcessing.moveToThread(nullptr); }, Qt::BlockingQueuedConnection);
    // The thread is stopped and joined before its QThread object goes out of scope.
    processing.quit();
    processing.wait();
}

} // namespace
