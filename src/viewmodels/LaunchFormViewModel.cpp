/*
 * Runs the operator's game and test-package starts from the launch form. Each command wraps its
 * start coroutine in RunGuarded. StartGame first may show a confirmation dialog, then starts on
 * one headset or on several. Every start opens a ProgressRun, checks the content server (game
 * starts only), marks the headsets starting, awaits GameStartFlow::StartApkGame per headset and
 * ends the starting marks. It then toasts, or raises alerts for headsets that did not answer.
 * After a successful game start, the team id field moves on to the next free id.
 */
#include "viewmodels/LaunchFormViewModel.h"

#include "viewmodels/ConfirmDialogViewModel.h"
#include "viewmodels/DeviceListViewModel.h"

#include "viewmodels/ShownText.h"

#include <exception>
#include <utility>
#include <vector>

namespace {

// Logged as they stand in every language; shown translated.
const char* const kNoDeviceSelected =
    QT_TRANSLATE_NOOP("LaunchFormViewModel", "启动失败：请至少选择一台设备");
const char* const kNoGameAnswer = QT_TRANSLATE_NOOP("LaunchFormViewModel", "启动失败：未收到设备启动回包");
const char* const kNoTestAnswer = QT_TRANSLATE_NOOP("LaunchFormViewModel", "启动失败：未收到测试包启动回包");

QString OrEmpty(const QString& text)
{
    // A null string becomes an empty one, so callers never pass on a null.
    return text.isNull() ? QStringLiteral("") : text;
}

StartTarget TargetOf(const DeviceItemViewModel& device)
{
    // Captures the headset's numbers at the start, so later changes to the row do not alter the
    // target.
    return StartTarget{device.ClientId(), device.DeviceId(), device.SequenceText()};
}

// Ends a start's progress however the start ends, an unexpected failure
// included: a headset not finished by then failed.
class ProgressRun
{
public:
    ProgressRun(StartProgressViewModel& progress, const QList<StartTarget>& targets)
        : m_progress(progress), m_run(progress.Begin(targets))
    {
    }
    ~ProgressRun() { m_progress.Finish(m_run); }
    // Not copyable, so each Begin is matched by exactly one Finish.
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    void BeginSending() { m_progress.BeginSending(m_run); }
    HeadsetStartObserver ObserverFor(int index) { return m_progress.ObserverFor(m_run, index); }
    void Abort(const QString& reason) { m_progress.Abort(m_run, reason); }

private:
    StartProgressViewModel& m_progress;
    int m_run;
};

} // namespace

LaunchFormViewModel::LaunchFormViewModel(Services services, DeviceListViewModel& devices, QObject* parent)
    : ObservableObject(parent), m_services(std::move(services)), m_devices(devices)
{
    if (!m_services.clock) {
        // With no clock given, the local current time is used.
        m_services.clock = [] { return QDateTime::currentDateTime(); };
    }
    // One content id is drawn for the form's lifetime and used by every game start.
    m_contentId = m_services.ids.NextIntId();
    m_startFlow = new GameStartFlow(m_services, this);
    // The start flow's toasts reach the view through this model's own signal.
    connect(m_startFlow, &GameStartFlow::OnToastRequested, this, &LaunchFormViewModel::OnToastRequested);
    m_progress = new StartProgressViewModel(StartProgressViewModel::Options{m_services.monotonicMs}, this);
}

// ---- commands ----

QCoro::Task<void> LaunchFormViewModel::RunGuarded(QCoro::Task<void> flow, const char* what)
{
    // An unexpected failure ends this start only; the console keeps running.
    try {
        // Progress is already finished by the flow's ProgressRun as the exception leaves it; here
        // it is logged and raised as an alert without a subject.
        co_await std::move(flow);
    } catch (const std::exception& e) {
        m_services.log.LogError(QString::fromLatin1(what) + QStringLiteral(" failed: ") +
                                QString::fromUtf8(e.what()));
        m_services.alerts.Raise(Alert{AlertKind::StartFailed, AlertSubject::None, QString(),
                                      tr("启动失败：发送请求时出错，详见日志")});
    }
}

AsyncCommand* LaunchFormViewModel::StartGameCommand()
{
    if (!m_startGameCommand) {
        // Created on first use and owned by this object; every run goes through RunGuarded.
        m_startGameCommand = new AsyncCommand([this] { return RunGuarded(StartGame(), "Game start"); }, this);
    }
    return m_startGameCommand;
}

AsyncCommand* LaunchFormViewModel::StartTestApkCommand()
{
    if (!m_startTestApkCommand) {
        m_startTestApkCommand =
            new AsyncCommand([this] { return RunGuarded(StartTestApk(), "QUVAN test apk start"); }, this);
    }
    return m_startTestApkCommand;
}

// ---- start flows ----

int LaunchFormViewModel::ParseTeamCount(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are ignored and base 10 is used: " 4 " gives 4, "4a" or "" gives 0, and
    // "-3" gives -3.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

void LaunchFormViewModel::ReportNoSelection(const QString& logLine)
{
    // The operator is at the button; the toast answers the press.
    m_services.log.LogWarning(logLine);
    // The error line takes the untranslated source text, while the toast below takes the
    // translation.
    m_services.log.LogError(QString::fromUtf8(kNoDeviceSelected));
    Q_EMIT OnToastRequested(tr(kNoDeviceSelected), false);
}

void LaunchFormViewModel::RaiseStartFailed(const StartTarget& target, std::function<QString()> message)
{
    // The message is passed as a function, not a fixed string, into the alert.
    m_services.alerts.Raise(
        TranslatedAlert(AlertKind::StartFailed, AlertSubject::Headset, target.deviceId, std::move(message)));
}

void LaunchFormViewModel::ReportNoAnswer(const StartTarget& target, const char* text)
{
    m_services.log.LogError(QString::fromUtf8(text));
    // Logs the text as it stands and translates it only when the alert's message is made.
    RaiseStartFailed(target, [text] { return tr(text); });
}

LaunchForm LaunchFormViewModel::Form() const
{
    return LaunchForm{m_nickname, m_phone, m_roomName, m_languageType, m_avatar, m_selectedNetRoleIndex};
}

QString LaunchFormViewModel::ConfiguredPackage() const
{
    const ContentControlSetting* setting = m_services.settings.Setting();
    // Empty when there are no settings or no package name.
    return setting ? OrEmpty(setting->PackageName) : QStringLiteral("");
}

void LaunchFormViewModel::SetConfirmDialog(ConfirmDialogViewModel* dialog)
{
    m_confirmDialog = dialog;
}

QString LaunchFormViewModel::NextTeamId(const QString& teamId)
{
    const QString trimmed = teamId.trimmed();
    qsizetype digits = 0;
    while (digits < trimmed.size() && trimmed.at(trimmed.size() - 1 - digits).isDigit() &&
           trimmed.at(trimmed.size() - 1 - digits).unicode() < 128) {
        ++digits;
    }
    // Nine digits at most are counted on; longer numbers are names.
    if (digits == 0 || digits > 9) {
        // "Team" gives "Team2", an empty id gives "2", and a ten-digit ending also just gets "2"
        // appended.
        return trimmed + QLatin1Char('2');
    }
    const QString prefix = trimmed.left(trimmed.size() - digits);
    const qint64 next = trimmed.right(digits).toLongLong() + 1;
    // The count is kept as a minimum width: "A07" gives "A08", "A099" gives "A100", and "A99"
    // gives "A100".
    return prefix + QStringLiteral("%1").arg(next, static_cast<int>(digits), 10, QLatin1Char('0'));
}

void LaunchFormViewModel::OfferNextTeamId(const QString& startedTeamId)
{
    // The id moves on only if the field still shows the id that was started, so an edit made
    // during the start is kept.
    if (m_teamId != startedTeamId) {
        return;
    }
    QString next = NextTeamId(startedTeamId);
    // Ids the bridge already reports would merge two groups into one team.
    for (int tries = 0; tries < 1000 && m_devices.IsTeamRunning(next); ++tries) {
        // After 1000 busy candidates, the last one is set anyway.
        next = NextTeamId(next);
    }
    SetTeamId(next);
}

bool LaunchFormViewModel::AskBeforeStart()
{
    if (!m_confirmDialog) {
        // Returns true when the dialog was shown and the start must stop here; false lets the
        // start go on.
        return false;
    }
    QList<DeviceItemViewModel*> chosen = m_devices.SelectedDevices();
    if (chosen.isEmpty() && m_devices.SelectedDevice()) {
        // With no multi-selection, the single selected device is checked.
        chosen.append(m_devices.SelectedDevice());
    }
    if (chosen.isEmpty()) {
        // With nothing selected, the start goes on and reports the empty selection itself.
        return false;
    }
    QList<int> clients;
    QStringList all;
    QStringList busy;
    QStringList low;
    for (const DeviceItemViewModel* device : std::as_const(chosen)) {
        clients.append(device->ClientId());
        all.append(device->SequenceText());
        const QString team = ShownText(device->TeamId(), 24);
        switch (device->GetActivity()) {
        case DeviceItemViewModel::Activity::Playing:
            busy.append(tr("%1 正在队伍 %2 中游戏").arg(device->SequenceText(), team));
            break;
        case DeviceItemViewModel::Activity::Starting:
            busy.append(tr("%1 正在启动队伍 %2").arg(device->SequenceText(), team));
            break;
        case DeviceItemViewModel::Activity::Closing:
            busy.append(tr("%1 正在关闭内容，新启动的内容可能被关闭").arg(device->SequenceText()));
            break;
        default:
            break;
        }
        const int percent = device->BatteryPercent();
        // A negative percent means unknown and is not a warning.
        if (percent >= 0 && percent < kLowBatteryPercent) {
            low.append(tr("%1 电量仅 %2%").arg(device->SequenceText(), QString::number(percent)));
        }
    }
    // The stored confirmation is cleared on every call. It lets a start through only when the same
    // clients in the same order come back, so one confirmation serves one start.
    if (std::exchange(m_confirmedClients, {}) == clients) {
        return false;
    }
    // A selection the operator did not choose always asks, even with no busy or low headsets.
    const bool unchosen = !m_devices.IsSelectionChosen();
    if (!unchosen && busy.isEmpty() && low.isEmpty()) {
        return false;
    }
    const QString team = ShownText(QStringLiteral("T-") + m_teamId, 40);
    // The lists are captured by value, and the text is made whenever the dialog asks for it, so tr
    // runs then.
    m_confirmDialog->SetMessage([unchosen, all, busy, low, team]() -> QString {
        QStringList lines;
        if (unchosen) {
            lines.append(tr("设备 %1 不是您选中的（启动时自动选中，或所选设备断开后剩下的）。")
                             .arg(all.join(tr("、", "between headsets"))));
        }
        if (!busy.isEmpty()) {
            lines.append(tr("正在使用：%1。").arg(busy.join(tr("；", "between reasons"))));
        }
        if (!low.isEmpty()) {
            lines.append(
                tr("电量低于 %1%：%2。")
                    .arg(QString::number(kLowBatteryPercent), low.join(tr("；", "between reasons"))));
        }
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n') +
               tr("仍要在 %1 台设备上启动队伍“%2”吗？").arg(QString::number(all.size()), team);
    });
    m_confirmDialog->SetConfirmText([] { return tr("仍然启动"); });
    QPointer<LaunchFormViewModel> self(this);
    // Confirming stores the clients and runs the command again; that run reaches the match above
    // and starts without asking. The QPointer skips this if the form is gone.
    m_confirmDialog->SetConfirmAction([self, clients] {
        if (self) {
            self->m_confirmedClients = clients;
            self->StartGameCommand()->Execute();
        }
    });
    // No cancel action is set; the confirmation is already cleared, so a later start asks again.
    m_confirmDialog->SetCancelAction({});
    m_confirmDialog->SetIsVisible(true);
    return true;
}

QCoro::Task<void> LaunchFormViewModel::StartGame()
{
    if (AskBeforeStart()) {
        co_return;
    }
    // Two or more selected headsets take the group path; one or none take the single path, which
    // also reports an empty selection.
    if (m_devices.SelectedCount() > 1) {
        auto many = StartGameOnMany();
        co_await many;
    } else {
        auto one = StartGameOnOne();
        co_await one;
    }
}

QCoro::Task<void> LaunchFormViewModel::StartGameOnOne()
{
    // Unlike the group path, the count is used as typed and may be 0.
    const int teamCount = ParseTeamCount(m_teamCount);
    const QString teamName = QStringLiteral("T-") + m_teamId;
    if (!m_devices.SelectedDevice()) {
        ReportNoSelection(QStringLiteral("No devices selected for game start"));
        co_return;
    }
    // The row may go away while the flow waits; its number does not change.
    QPointer<DeviceItemViewModel> device = m_devices.SelectedDevice();
    const StartTarget target = TargetOf(*device);
    // Progress begins before the server check, so an abort is shown on this headset's row.
    ProgressRun progress(*m_progress, {target});

    auto serverCheck = m_startFlow->EnsureContentServerStartedAsync();
    if (!co_await serverCheck) {
        progress.Abort(tr("内容服务器未就绪"));
        co_return;
    }
    progress.BeginSending();
    // A row that vanished or a lost headset is reported as unanswered without anything being sent.
    if (!device || device->IsLost()) {
        ReportNoAnswer(target, kNoGameAnswer);
        co_return;
    }
    // Kept because m_teamId may change during the await, and OfferNextTeamId compares against the
    // id that was started.
    const QString teamId = m_teamId;
    // A single headset gets no room id.
    const TeamLaunch team{teamName, teamId, QString::number(teamCount), m_contentId, ConfiguredPackage(), {}};
    QPointer<LaunchFormViewModel> self(this);
    m_devices.MarkStarting({target.deviceId}, teamId);
    auto start = m_startFlow->StartApkGame(target, team, Form(), progress.ObserverFor(0));
    const bool answered = co_await start;
    // If this form was destroyed during the await, nothing more is touched, including EndStarting.
    if (!self) {
        co_return;
    }
    m_devices.EndStarting(target.deviceId, answered);
    if (answered) {
        Q_EMIT OnToastRequested(tr("已向设备 %1 发送启动游戏").arg(target.sequenceText), true);
        OfferNextTeamId(teamId);
        Q_EMIT OnGameStartedSuccessfully();
    } else {
        ReportNoAnswer(target, kNoGameAnswer);
    }
}

QCoro::Task<void> LaunchFormViewModel::StartGameOnMany()
{
    QList<StartTarget> targets;
    for (const DeviceItemViewModel* device : m_devices.SelectedDevices()) {
        targets.append(TargetOf(*device));
    }
    ProgressRun progress(*m_progress, targets);
    auto serverCheck = m_startFlow->EnsureContentServerStartedAsync();
    if (!co_await serverCheck) {
        progress.Abort(tr("内容服务器未就绪"));
        co_return;
    }
    progress.BeginSending();
    // One team in one room: the content waits for as many players as start
    // together, even when the form asks for fewer.
    const int teamCount = std::max(ParseTeamCount(m_teamCount), static_cast<int>(targets.size()));
    const TeamLaunch team{QStringLiteral("T-") + m_teamId,
                          m_teamId,
                          QString::number(teamCount),
                          m_contentId,
                          ConfiguredPackage(),
                          m_startFlow->NextRoomId()};
    const LaunchForm form = Form();
    QStringList serials;
    for (const StartTarget& target : std::as_const(targets)) {
        serials.append(target.deviceId);
    }
    QPointer<LaunchFormViewModel> self(this);
    m_devices.MarkStarting(serials, team.teamOriginId);

    // Every headset's close-then-open runs at once; each task starts on creation.
    std::vector<QCoro::Task<bool>> starts;
    starts.reserve(static_cast<std::size_t>(targets.size()));
    for (int i = 0; i < targets.size(); ++i) {
        const StartTarget& target = targets.at(i);
        LaunchForm own = form;
        if (!form.nickname.isEmpty()) {
            // Nicknames are told apart by headset: "Amy" on headset "03" becomes "Amy-03"; an
            // empty nickname stays empty.
            own.nickname = form.nickname + QLatin1Char('-') + target.sequenceText;
        }
        starts.push_back(m_startFlow->StartApkGame(target, team, own, progress.ObserverFor(i)));
    }
    QStringList failed;
    // Results are collected in list order; a headset that answers early just waits until its turn
    // to be read.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const StartTarget& target = targets.at(static_cast<qsizetype>(i));
        const bool answered = co_await starts[i];
        if (!self) {
            // If this form was destroyed during the await, the remaining results are not handled.
            co_return;
        }
        m_devices.EndStarting(target.deviceId, answered);
        m_services.log.Log(QStringLiteral("Game start on device ") + target.sequenceText +
                           QStringLiteral(" (") + target.deviceId + QStringLiteral("): ") +
                           (answered ? QStringLiteral("answered") : QStringLiteral("no answer")));
        if (!answered) {
            failed.append(target.sequenceText);
            RaiseStartFailed(target, [sequence = target.sequenceText, name = ShownText(team.teamName, 40)] {
                return tr("启动失败：设备 %1（队伍“%2”）未收到启动回包").arg(sequence, name);
            });
        }
    }
    const int succeeded = static_cast<int>(targets.size() - failed.size());
    if (failed.isEmpty()) {
        Q_EMIT OnToastRequested(tr("已向 %1 台设备发送启动游戏").arg(targets.size()), true);
    } else {
        // The summary lists every unanswered headset together with the count that did answer.
        m_services.log.LogError(QStringLiteral("启动失败：设备 %1 未收到启动回包（成功 %2 台）")
                                    .arg(failed.join(QStringLiteral("、")))
                                    .arg(succeeded));
    }
    // A partial success still moves the team id on and reports the game as started.
    if (succeeded > 0) {
        OfferNextTeamId(team.teamOriginId);
        Q_EMIT OnGameStartedSuccessfully();
    }
}

QCoro::Task<void> LaunchFormViewModel::StartTestApk()
{
    DeviceItemViewModel* selected = m_devices.SelectedDevice();
    if (!selected) {
        ReportNoSelection(QStringLiteral("No devices selected for QUVAN test apk start"));
        co_return;
    }
    const StartTarget target = TargetOf(*selected);
    ProgressRun progress(*m_progress, {target});
    // The test start sends at once, with no content server check.
    progress.BeginSending();
    // Each test start gets a fresh team origin id, and its team id field is left unchanged.
    const QString teamOriginId = QString::number(m_services.ids.NextId());
    const TeamLaunch team{kTestTeamName, teamOriginId, kTestTeamCount, kTestContentId, kTestPackage, {}};
    QPointer<LaunchFormViewModel> self(this);
    m_devices.MarkStarting({target.deviceId}, teamOriginId);
    auto start = m_startFlow->StartApkGame(target, team, Form(), progress.ObserverFor(0));
    const bool answered = co_await start;
    if (!self) {
        co_return;
    }
    // Skipped above when the form was destroyed during the await.
    m_devices.EndStarting(target.deviceId, answered);
    if (answered) {
        Q_EMIT OnToastRequested(tr("已向设备 %1 发送QUVAN测试包").arg(target.sequenceText), true);
    } else {
        ReportNoAnswer(target, kNoTestAnswer);
    }
}
