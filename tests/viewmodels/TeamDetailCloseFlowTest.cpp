/*
 * Tests the team-close flow of TeamDetailViewModel against ScriptedHmd, a headset server whose
 * requests wait until the test releases them one at a time, oldest first. RequestCloseCommand
 * opens the ConfirmDialogViewModel with a question, and confirming sends the close command over
 * the bridge. closeLibrary requests then go out one after another, headset by headset and package
 * by package, with each CloseHeadsets row and CloseSummary tracked against the fixture clock.
 * Failures become alerts in RecordingAlertSink, log lines and one toast. A launch record for the
 * team narrows the close to the team's own headsets, and closing all of them becomes the dialog's
 * alternative.
 */
#include "flows/IAlertSink.h"
#include "services/IHmdDeviceService.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/FakeBridgeServerService.h"
#include "support/QtPrinters.h"
#include "support/RecordingLogService.h"
#include "support/TeamSnapshotBuilder.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "viewmodels/ConfirmDialogViewModel.h"
#include "viewmodels/TeamDetailViewModel.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include <qcorosignal.h>

// "结束" asks first, shows each headset's close requests while they run and
// how long they may still take, and keeps every failure as an alert.
namespace {

// A headset server whose answers the test gives one by one, in request order.
class ScriptedHmd final : public IHmdDeviceService
{
public:
    // Chosen by Give for the oldest waiting request. Answer returns a response with code 0 and the
    // request's uuid, Silence returns no response, and Throw raises inside the coroutine.
    enum class Reply
    {
        Answer,
        Silence, // no answer: the time-out, or the headset gone
        Throw,
    };

    void StartSocket() override {}
    void Stop() override {}
    // A client not in clients gets no response at once. Any other request is queued and suspends
    // until Give fires its timer.
    QCoro::Task<std::optional<RPCResponse>> SendRequest(int clientId, RPCRequest request) override
    {
        if (!GetConnectedClientIds().contains(clientId)) {
            co_return std::nullopt;
        }
        // Held by shared_ptr so the Pending and its timer stay alive after Give pops it from the
        // queue, while this coroutine still awaits the timer.
        auto pending = std::make_shared<Pending>();
        pending->clientId = clientId;
        // Only close requests are expected; std::get throws std::bad_variant_access if the params
        // hold another alternative.
        pending->package = std::get<CloseLibrary>(request.request->params).name;
        m_pending.push_back(pending);
        auto released = qCoro(&pending->release, &QTimer::timeout);
        co_await std::move(released);
        switch (pending->reply) {
        case Reply::Answer: {
            RPCResponseBase response;
            response.uuid = request.request->uuid;
            response.code = 0;
            co_return RPCResponse{response};
        }
        case Reply::Silence:
            co_return std::nullopt;
        case Reply::Throw:
            throw std::runtime_error("socket gone");
        }
        co_return std::nullopt;
    }
    // Read on every request, so removing a client mid-flow makes later requests to it return no
    // response without waiting for Give.
    QList<int> GetConnectedClientIds() const override
    {
        QList<int> ids;
        for (const auto& c : clients) {
            ids.append(c.Id);
        }
        return ids;
    }
    QList<HmdSocketClientInfo> GetConnectedClients() const override { return clients; }

    // The request now awaited: (client, package).
    std::pair<int, QString> Awaited() const
    {
        // Gives (0, empty) when nothing waits, which tests use to check that no further request
        // went out.
        return m_pending.empty()
                   ? std::pair<int, QString>{0, {}}
                   : std::pair<int, QString>{m_pending.front()->clientId, m_pending.front()->package};
    }
    // Answers the oldest waiting request and lets the flow go on.
    void Give(Reply reply)
    {
        // ASSERT in a void helper fails the test and returns from Give only, not from the test
        // body.
        ASSERT_FALSE(m_pending.empty());
        auto pending = m_pending.front();
        m_pending.pop_front();
        pending->reply = reply;
        // A 0 ms single-shot fires on a later event-loop pass, not inside Give; Settle gives the
        // resumed flow time to reach its next request or its end.
        pending->release.start(0);
        Settle(10);
    }

    QList<HmdSocketClientInfo> clients;

private:
    // One request in flight: which client and package it was for, the reply Give chose, and the
    // timer SendRequest is suspended on.
    struct Pending
    {
        Pending() { release.setSingleShot(true); }
        int clientId = 0;
        QString package;
        ScriptedHmd::Reply reply = ScriptedHmd::Reply::Answer;
        QTimer release;
    };
    // A first-in, first-out queue: Give always releases the front, matching the flow's
    // one-request-at-a-time order.
    std::deque<std::shared_ptr<Pending>> m_pending;
};

class RecordingAlertSink final : public IAlertSink
{
public:
    // Alerts are kept in the order raised, so tests can index them.
    void Raise(const Alert& alert) override { alerts.push_back(alert); }
    std::vector<Alert> alerts;
};

class TeamDetailCloseFlowTest : public ::testing::Test
{
protected:
    TeamDetailCloseFlowTest()
    {
        // The configured package is closed first on each headset, and the test package second.
        settings.setting->PackageName = QStringLiteral("com.quvan.demo");
        // Clients 7, 9 and 11; the address host is what the headset rows show.
        hmd.clients = {{7, QStringLiteral("10.0.0.7:5000")},
                       {9, QStringLiteral("10.0.0.9:5001")},
                       {11, QStringLiteral("10.0.0.11:5002")}};
        QObject::connect(&detail, &TeamDetailViewModel::OnToastRequested,
                         [this](const QString& text, bool ok) {
                             toasts.push_back({text, ok});
                         });
    }

    // A one-player team on content-1; id and name vary so tests can tell teams apart.
    TeamSnapshot Team(const QString& id = QStringLiteral("t1"), const QString& name = QStringLiteral("Alpha"))
    {
        ContentSnapshot s = Snapshot();
        return AddTeam(s, id, name, {{"p1", "Ann"}}, "content-1");
    }
    QStringList States() const
    {
        QStringList states;
        for (const TeamCloseHeadsetViewModel* headset : detail.CloseHeadsets()->Items()) {
            states.append(headset->State());
        }
        return states;
    }

    struct Toast
    {
        QString text;
        bool success;
    };

    FakeBridgeServerService bridge;
    FakeSettingsService settings;
    RecordingLogService log;
    ScriptedHmd hmd;
    FixedIdSource ids;
    ConfirmDialogViewModel dialog;
    RecordingAlertSink sink;
    // The view model reads this through the clock callback in detail; tests advance it to move the
    // countdown.
    std::int64_t nowMs = 50'000;
    // Which headset runs which launched player; the serials the device list knows.
    LaunchParameterRecordService records{log};
    // Client 9 maps to SN-9, which lets TeamCloseOwnHeadsetsTest match its launch record to a
    // connected client.
    QHash<int, QString> serials{
        {7, QStringLiteral("SN-7")}, {9, QStringLiteral("SN-9")}, {11, QStringLiteral("SN-11")}};
    // The bridge-up callback always answers true here. The last callback records each time the
    // view model reports clients as being closed, and later as no longer being closed.
    TeamDetailViewModel detail{{bridge,
                                settings,
                                log,
                                hmd,
                                ids,
                                [] { return true; },
                                &dialog,
                                &sink,
                                [this] { return nowMs; },
                                &records,
                                [this](int client) { return serials.value(client); },
                                {},
                                [this](const QList<int>& clients, bool closing) {
                                    closingCalls.append({clients, closing});
                                }}};
    QList<std::pair<QList<int>, bool>> closingCalls;
    std::vector<Toast> toasts;
};

TEST_F(TeamDetailCloseFlowTest, EndAsksFirstNamingTheTeamAndEveryConnectedHeadset)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    detail.RequestCloseCommand()->Execute();
    EXPECT_TRUE(dialog.IsVisible());
    // With no launch record for the team, the question covers all three connected headsets.
    EXPECT_EQ(dialog.Message(), QStringLiteral("结束队伍“Alpha”？\n将向内容发送结束指令，并在全部 3 "
                                               "台已连接的头显上关闭内容：无法确定本队用的是哪些头显"
                                               "（本队不是全部从本控制台启动的），其他队伍也会结束。"));
    EXPECT_TRUE(bridge.commands.isEmpty());

    dialog.CancelCommand()->Execute();
    // Settle lets any work queued by Cancel run, so the empty command list is not just checked too
    // early.
    Settle(10);
    EXPECT_TRUE(bridge.commands.isEmpty());
    EXPECT_FALSE(detail.IsClosing());

    detail.RequestCloseCommand()->Execute();
    dialog.ConfirmCommand()->Execute();
    EXPECT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(bridge.commands.front().cmd, TeamDetailViewModel::kClose);
    EXPECT_TRUE(detail.IsClosing());
    // While a close runs, the direct close command is disabled, so a second close cannot start.
    EXPECT_FALSE(detail.CloseCommand()->CanExecute());
}

struct QuestionCase
{
    const char* name;
    QString teamName;
    int headsets;
    QString expected;
};

class TeamCloseQuestionTest : public TeamDetailCloseFlowTest,
                              public ::testing::WithParamInterface<QuestionCase>
{
};

TEST_P(TeamCloseQuestionTest, SaysWhatEndingWillDo)
{
    // headsets keeps only the first N fixture clients, from none up to one.
    hmd.clients = hmd.clients.mid(0, GetParam().headsets);
    detail.OnChooseTeam(Team(QStringLiteral("t1"), GetParam().teamName), QStringLiteral("DemoQuest"));
    EXPECT_EQ(detail.CloseQuestion(), GetParam().expected);
}

// The cases cover one headset, a name containing %2 that must appear unchanged, no headset (which
// drops the headset clause), and a 10 000-character name cut to its first 40 characters plus an
// ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamCloseQuestionTest,
    ::testing::Values(QuestionCase{"one_headset", QStringLiteral("Red"), 1,
                                   QStringLiteral("结束队伍“Red”？\n将向内容发送结束指令，并在全部 1 "
                                                  "台已连接的头显上关闭内容：无法确定本队用的是哪些头显"
                                                  "（本队不是全部从本控制台启动的），其他队伍也会结束。")},
                      // A name is shown as sent, even one that looks like a place marker.
                      QuestionCase{"name_with_place_marker", QStringLiteral("Red %2"), 1,
                                   QStringLiteral("结束队伍“Red %2”？\n将向内容发送结束指令，并在全部 1 "
                                                  "台已连接的头显上关闭内容：无法确定本队用的是哪些头显"
                                                  "（本队不是全部从本控制台启动的），其他队伍也会结束。")},
                      QuestionCase{
                          "no_headset", QStringLiteral("Red"), 0,
                          QStringLiteral("结束队伍“Red”？\n将向内容发送结束指令；当前没有已连接的头显。")},
                      QuestionCase{"long_name_cut", QString(10'000, QLatin1Char('R')), 0,
                                   QStringLiteral("结束队伍“") + QString(40, QLatin1Char('R')) +
                                       QStringLiteral("…”？\n将向内容发送结束指令；当前没有已连接的头显。")}),
    [](const auto& info) { return std::string(info.param.name); });

// A confirmation that arrives after its team was deselected or replaced
// closes nothing.
TEST_F(TeamDetailCloseFlowTest, ConfirmationForATeamNoLongerChosenDoesNothing)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    detail.RequestCloseCommand()->Execute();
    // Choosing another team while the question is open makes that question's confirmation do
    // nothing.
    detail.OnChooseTeam(Team(QStringLiteral("t2"), QStringLiteral("Beta")), QStringLiteral("DemoQuest"));
    dialog.ConfirmCommand()->Execute();
    detail.RequestCloseCommand()->Execute();
    // Clearing the team before the second confirmation has the same effect.
    detail.ClearCurrentTeam();
    dialog.ConfirmCommand()->Execute();
    Settle(10);
    EXPECT_TRUE(bridge.commands.isEmpty());
    EXPECT_FALSE(detail.IsClosing());
}

// Three headsets: one answers both requests, one keeps silent until the
// time-outs, one disconnects. Each row and the summary tell how it stands.
TEST_F(TeamDetailCloseFlowTest, ProgressShowsEachHeadsetAndTheTimeLeft)
{
    // CloseCommand skips the question and starts at once with client 7's configured package.
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    detail.CloseCommand()->Execute();
    ASSERT_TRUE(detail.IsClosing());
    EXPECT_EQ(hmd.Awaited(), (std::pair<int, QString>{7, QStringLiteral("com.quvan.demo")}));
    ASSERT_EQ(detail.CloseHeadsets()->Count(), 3);
    EXPECT_EQ(detail.CloseHeadsets()->At(0)->Headset(), QStringLiteral("设备 007（10.0.0.7）"));
    EXPECT_EQ(States(), (QStringList{QStringLiteral("已发送 1/2，等待应答"), QStringLiteral("等待发送"),
                                     QStringLiteral("等待发送")}));
    // Six requests of up to 10 s each, one after the other.
    EXPECT_EQ(detail.CloseSummary(), QStringLiteral("正在结束队伍“Alpha”：0/3 台头显已完成，最多还需 60 秒"));
    // Six requests of 10 s give 60 s; after 4.2 s, 55.8 s is rounded up to 56.
    nowMs += 4'200;
    detail.UpdateCloseSummary();
    EXPECT_EQ(detail.CloseSummary(), QStringLiteral("正在结束队伍“Alpha”：0/3 台头显已完成，最多还需 56 秒"));

    // The first request is answered at 4.2 s and the second goes out at once. Five requests of at
    // most 10 s remain, so the countdown reads 50 s, measured from this send.
    hmd.Give(ScriptedHmd::Reply::Answer);
    EXPECT_EQ(States()[0], QStringLiteral("已发送 2/2，等待应答"));
    EXPECT_EQ(detail.CloseSummary(), QStringLiteral("正在结束队伍“Alpha”：0/3 台头显已完成，最多还需 50 秒"));
    hmd.Give(ScriptedHmd::Reply::Answer);
    EXPECT_EQ(States(), (QStringList{QStringLiteral("已应答"), QStringLiteral("已发送 1/2，等待应答"),
                                     QStringLiteral("等待发送")}));
    // Both of client 7's requests are answered, so one headset is done and four requests, 40 s,
    // remain.
    EXPECT_EQ(detail.CloseSummary(), QStringLiteral("正在结束队伍“Alpha”：1/3 台头显已完成，最多还需 40 秒"));
    EXPECT_TRUE(sink.alerts.empty());

    // Ten seconds pass, so client 9's first request has used its whole wait.
    nowMs += 10'000;
    // Silence counts as a timeout. The row is failed and an alert about the team is raised, yet
    // its state text still shows the second request waiting.
    hmd.Give(ScriptedHmd::Reply::Silence);
    EXPECT_EQ(States()[1], QStringLiteral("已发送 2/2，等待应答"));
    EXPECT_TRUE(detail.CloseHeadsets()->At(1)->IsFailed());
    ASSERT_EQ(sink.alerts.size(), 1u);
    EXPECT_EQ(sink.alerts[0].Kind, AlertKind::CloseFailed);
    EXPECT_EQ(sink.alerts[0].Subject, AlertSubject::Team);
    EXPECT_EQ(sink.alerts[0].SubjectId, QStringLiteral("t1"));
    EXPECT_EQ(
        sink.alerts[0].Message,
        QStringLiteral("队伍“Alpha”：设备 009（10.0.0.9）上的 com.quvan.demo 关闭请求超时，未收到应答"));
    // After its second request also times out, the row's state becomes the timed-out text.
    hmd.Give(ScriptedHmd::Reply::Silence);
    EXPECT_EQ(States()[1], QStringLiteral("超时"));

    // The third headset leaves while its first request waits; its second
    // request cannot go out at all.
    hmd.clients.removeLast();
    // Client 11's first request is released with no answer while it is gone. Its second request
    // returns no response at once, so the flow ends without another Give.
    hmd.Give(ScriptedHmd::Reply::Silence);
    // WaitUntil is used because no Give follows the last request to run the loop.
    ASSERT_TRUE(WaitUntil([this] { return !detail.IsClosing(); }));
    EXPECT_EQ(States(),
              (QStringList{QStringLiteral("已应答"), QStringLiteral("超时"), QStringLiteral("失败")}));
    EXPECT_EQ(detail.CloseSummary(), QStringLiteral("队伍“Alpha”已结束：1 台头显已应答，1 台失败，1 台超时"));
    EXPECT_TRUE(detail.CloseCommand()->CanExecute());
    // Four alerts: two for client 9's timeouts and two for client 11.
    EXPECT_EQ(sink.alerts.size(), 4u);
    EXPECT_EQ(sink.alerts[3].Message,
              QStringLiteral("队伍“Alpha”：设备 011（10.0.0.11）上的 com.quvan.test 关闭请求失败"));
    // The whole close gives one toast, counting the two headsets that did not confirm; it is not a
    // success.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, QStringLiteral("结束队伍“Alpha”：2 台头显未确认关闭内容"));
    EXPECT_FALSE(toasts[0].success);
    // The log says why each request went unanswered: timed out or disconnected.
    EXPECT_TRUE(log.Contains(
        QStringLiteral("[WARNING] No answer to closeLibrary com.quvan.demo from device 9: timed out")));
    EXPECT_TRUE(log.Contains(QStringLiteral(
        "[WARNING] No answer to closeLibrary com.quvan.test from device 11: device disconnected")));
    // Sending and answering are logged separately, so a request that timed out still has its sent
    // line.
    EXPECT_TRUE(log.Contains(QStringLiteral("[INFO] Sent closeLibrary com.quvan.test to device 9")));
}

TEST_F(TeamDetailCloseFlowTest, RequestThatThrowsIsAFailureAndTheFlowGoesOn)
{
    hmd.clients = hmd.clients.mid(0, 1);
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    detail.CloseCommand()->Execute();
    // A throw inside SendRequest becomes an ERROR log line and a failed row, and the second
    // package is still requested.
    hmd.Give(ScriptedHmd::Reply::Throw);
    hmd.Give(ScriptedHmd::Reply::Answer);
    ASSERT_TRUE(WaitUntil([this] { return !detail.IsClosing(); }));
    EXPECT_EQ(States(), QStringList{QStringLiteral("失败")});
    EXPECT_TRUE(log.Contains(
        QStringLiteral("[ERROR] Failed to send closeLibrary com.quvan.demo to device 7: socket gone")));
    ASSERT_EQ(sink.alerts.size(), 1u);
    EXPECT_EQ(sink.alerts[0].Kind, AlertKind::CloseFailed);
}

// The outcome of an ended close stays until another team is shown; a close
// still running stays in view whichever team is chosen.
TEST_F(TeamDetailCloseFlowTest, OutcomeStaysUntilAnotherTeamIsShown)
{
    // With one headset, two Gives finish the close.
    hmd.clients = hmd.clients.mid(0, 1);
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    detail.CloseCommand()->Execute();
    // Choosing Beta while Alpha is closing keeps Alpha's rows and running summary in view.
    detail.OnChooseTeam(Team(QStringLiteral("t2"), QStringLiteral("Beta")), QStringLiteral("DemoQuest"));
    EXPECT_EQ(detail.CloseHeadsets()->Count(), 1);
    EXPECT_TRUE(detail.CloseSummary().startsWith(QStringLiteral("正在结束队伍“Alpha”")));
    hmd.Give(ScriptedHmd::Reply::Answer);
    hmd.Give(ScriptedHmd::Reply::Answer);
    ASSERT_TRUE(WaitUntil([this] { return !detail.IsClosing(); }));
    EXPECT_EQ(detail.CloseSummary(), QStringLiteral("队伍“Alpha”已结束：1 台头显已应答，0 台失败，0 台超时"));
    // Every request was answered, so no toast is raised.
    EXPECT_TRUE(toasts.empty());

    // Beta is already the shown team, so choosing it again keeps Alpha's outcome; Gamma is a
    // different team and clears the rows and summary.
    detail.OnChooseTeam(Team(QStringLiteral("t2"), QStringLiteral("Beta")), QStringLiteral("DemoQuest"));
    EXPECT_EQ(detail.CloseSummary(), QStringLiteral("队伍“Alpha”已结束：1 台头显已应答，0 台失败，0 台超时"));
    detail.OnChooseTeam(Team(QStringLiteral("t3"), QStringLiteral("Gamma")), QStringLiteral("DemoQuest"));
    EXPECT_EQ(detail.CloseSummary(), QString());
    EXPECT_EQ(detail.CloseHeadsets()->Count(), 0);
}

// The outcome can be dismissed once the close has ended, not before; the
// team may be gone from the list by then (a closed team soon is).
TEST_F(TeamDetailCloseFlowTest, DismissHidesTheOutcomeOnceTheCloseHasEnded)
{
    hmd.clients = hmd.clients.mid(0, 1);
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    detail.CloseCommand()->Execute();
    // Even hidden and with no team chosen, Dismiss does nothing while the close runs.
    detail.SetIsVisible(false);
    detail.ClearCurrentTeam();
    detail.DismissCloseCommand()->Execute();
    EXPECT_EQ(detail.CloseHeadsets()->Count(), 1);
    EXPECT_FALSE(detail.CloseSummary().isEmpty());
    hmd.Give(ScriptedHmd::Reply::Answer);
    hmd.Give(ScriptedHmd::Reply::Answer);
    ASSERT_TRUE(WaitUntil([this] { return !detail.IsClosing(); }));
    EXPECT_EQ(detail.CloseSummary(), QStringLiteral("队伍“Alpha”已结束：1 台头显已应答，0 台失败，0 台超时"));
    // Once the close has ended, Dismiss clears the outcome even though no team is chosen.
    detail.DismissCloseCommand()->Execute();
    EXPECT_EQ(detail.CloseSummary(), QString());
    EXPECT_EQ(detail.CloseHeadsets()->Count(), 0);
}

// A command that does not go out is an alert about its team as well as a
// toast and a log line.
struct NotSentCase
{
    const char* name;
    // Returned by the bridge-up callback given to the view model.
    bool bridgeUp;
    // Makes the fake bridge's write fail.
    bool failSends;
    // Empty gives the team no content id.
    QString contentId;
    QString alertText;
};

// Each case builds its own view model so that the bridge-up callback can read the case.
class TeamCommandAlertTest : public ::testing::TestWithParam<NotSentCase>
{
protected:
    FakeBridgeServerService bridge;
    FakeSettingsService settings;
    RecordingLogService log;
    ScriptedHmd hmd;
    FixedIdSource ids;
    RecordingAlertSink sink;
};

TEST_P(TeamCommandAlertTest, NotSentCommandRaisesAnAlertAboutTheTeam)
{
    const NotSentCase& c = GetParam();
    // A view model with no dialog and an alert sink; options after the sink are omitted.
    TeamDetailViewModel detail{
        {bridge, settings, log, hmd, ids, [&c] { return c.bridgeUp; }, nullptr, &sink}};
    bridge.failSends = c.failSends;
    ContentSnapshot s = Snapshot();
    detail.OnChooseTeam(AddTeam(s, "t7", "Gold", {{"p1"}}, c.contentId), QStringLiteral("DemoQuest"));
    // Pause is the command sent, and each case makes it fail in a different way.
    detail.Pause();
    ASSERT_EQ(sink.alerts.size(), 1u);
    EXPECT_EQ(sink.alerts[0].Kind, AlertKind::CommandNotSent);
    EXPECT_EQ(sink.alerts[0].Subject, AlertSubject::Team);
    EXPECT_EQ(sink.alerts[0].SubjectId, QStringLiteral("t7"));
    // The alert text is the team name prefix followed by the reason text the view model exposes.
    EXPECT_EQ(sink.alerts[0].Message, QStringLiteral("队伍“Gold”：") + c.alertText);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeamCommandAlertTest,
                         ::testing::Values(NotSentCase{"bridge_down", false, false, QStringLiteral("c"),
                                                       TeamDetailViewModel::NotSentBridgeDown()},
                                           NotSentCase{"write_failed", true, true, QStringLiteral("c"),
                                                       TeamDetailViewModel::NotSentFailure()},
                                           NotSentCase{"no_content_id", true, false, QString(),
                                                       TeamDetailViewModel::NotSentNoIds()}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The team's own headsets: p1 of t1 was started on SN-9 (client 9).
class TeamCloseOwnHeadsetsTest : public TeamDetailCloseFlowTest
{
protected:
    // A launch record for t1/p1 on SN-9, which serials maps to client 9, makes client 9 the team's
    // only known headset. Each test starts with the question already open.
    TeamCloseOwnHeadsetsTest()
    {
        LaunchParameterRecord record;
        record.ContentId = QStringLiteral("content-1");
        record.TeamId = QStringLiteral("t1");
        record.PlayerId = QStringLiteral("p1");
        record.DeviceId = QStringLiteral("SN-9");
        record.CreatedAt = QDateTime::currentDateTime();
        records.Record(record);
        detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
        detail.RequestCloseCommand()->Execute();
    }
};

TEST_F(TeamCloseOwnHeadsetsTest, EndOffersTheTeamsOwnHeadsetsAndEveryHeadsetOneClickAway)
{
    ASSERT_TRUE(dialog.IsVisible());
    // The default choice names one headset, and the other two are said to be left alone.
    EXPECT_EQ(dialog.Message(),
              QStringLiteral("结束队伍“Alpha”？\n将向内容发送结束指令，并在本队的 1 台头显上关闭内容；"
                             "其余 2 台已连接的头显不受影响。"));
    EXPECT_EQ(dialog.ConfirmText(), QStringLiteral("结束本队（1 台）"));
    EXPECT_TRUE(dialog.HasAlternative());
    // The alternative offers all three connected headsets.
    EXPECT_EQ(dialog.AlternativeText(), QStringLiteral("关闭全部 3 台"));
}

TEST_F(TeamCloseOwnHeadsetsTest, TheDefaultClosesOnlyTheTeamsOwnHeadsets)
{
    // Confirm closes only client 9: one row, both packages in order, then no further request.
    dialog.ConfirmCommand()->Execute();
    EXPECT_EQ(detail.CloseHeadsets()->Count(), 1);
    EXPECT_EQ(hmd.Awaited(), (std::pair<int, QString>{9, QStringLiteral("com.quvan.demo")}));
    hmd.Give(ScriptedHmd::Reply::Answer);
    EXPECT_EQ(hmd.Awaited(), (std::pair<int, QString>{9, QStringLiteral("com.quvan.test")}));
    hmd.Give(ScriptedHmd::Reply::Answer);
    EXPECT_FALSE(detail.IsClosing());
    EXPECT_EQ(hmd.Awaited().first, 0) << "no other headset is asked";
    EXPECT_EQ(detail.CloseSummary(), QStringLiteral("队伍“Alpha”已结束：1 台头显已应答，0 台失败，0 台超时"));
    // The device list knew the headset was being closed, and when it no longer was.
    EXPECT_EQ(closingCalls, (QList<std::pair<QList<int>, bool>>{{{9}, true}, {{9}, false}}));
}

TEST_F(TeamCloseOwnHeadsetsTest, TheSecondChoiceClosesEveryConnectedHeadset)
{
    // The alternative closes all three headsets, and six answered requests end the close.
    dialog.AlternativeCommand()->Execute();
    EXPECT_EQ(detail.CloseHeadsets()->Count(), 3);
    EXPECT_EQ(hmd.Awaited().first, 7);
    for (int i = 0; i < 6; ++i) {
        hmd.Give(ScriptedHmd::Reply::Answer);
    }
    EXPECT_FALSE(detail.IsClosing());
}

} // namespace
