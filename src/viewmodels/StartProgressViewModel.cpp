/*
 * Tracks the latest start run across its headsets. Begin raises the run number, rebuilds one row
 * per target, enters CheckingServer and starts the ticker. BeginSending, ObserverFor, Finish and
 * Abort act only when given the current run number, so calls for an older run change nothing. Each
 * row advances through the observer that ObserverFor hands out. Tick takes the largest remaining
 * time of any row and re-notifies the summary. SetPhase compares IsRunning and IsShown before and
 * after the change to decide which signals to emit.
 */
#include "viewmodels/StartProgressViewModel.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

StartProgressViewModel::StartProgressViewModel(QObject* parent) : StartProgressViewModel(Options(), parent) {}

StartProgressViewModel::StartProgressViewModel(Options options, QObject* parent)
    : ObservableObject(parent), m_options(std::move(options)),
      m_headsets(new ViewModelList<HeadsetStartViewModel>(this)), m_ticker(new QTimer(this))
{
    // With no clock supplied, a QElapsedTimer started here becomes the clock. The shared_ptr keeps
    // it alive inside the lambda that m_options now holds.
    if (!m_options.monotonicMs) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        m_options.monotonicMs = [started] { return started->elapsed(); };
    }
    m_ticker->setInterval(kTickMs);
    connect(m_ticker, &QTimer::timeout, this, &StartProgressViewModel::Tick);
}

Command* StartProgressViewModel::DismissCommand()
{
    if (!m_dismissCommand) {
        // Created on first request and parented to this, so every caller gets the same command
        // object.
        m_dismissCommand = new RelayCommand([this] { Dismiss(); }, this);
    }
    return m_dismissCommand;
}

int StartProgressViewModel::Begin(const QList<StartTarget>& targets)
{
    // Once the number is raised, every run number handed out earlier no longer matches, and calls
    // that name an earlier run return early.
    ++m_run;
    m_headsets->Clear();
    for (const StartTarget& target : targets) {
        m_headsets->Append(new HeadsetStartViewModel(target));
    }
    m_abortReason.clear();
    SetPhase(Phase::CheckingServer);
    // Ticks once right away, so RemainingSeconds and the summary describe the new rows before the
    // first timeout fires kTickMs later.
    Tick();
    m_ticker->start();
    return m_run;
}

void StartProgressViewModel::BeginSending(int run)
{
    // A stale run, or a second call after sending has begun, leaves the phase as it is.
    if (run == m_run && m_phase == Phase::CheckingServer) {
        SetPhase(Phase::Sending);
    }
}

HeadsetStartObserver StartProgressViewModel::ObserverFor(int run, int index)
{
    // A stale run yields a null row. The QPointer also turns null if the row object is destroyed,
    // and either way the observer does nothing.
    QPointer<HeadsetStartViewModel> row = run == m_run ? m_headsets->At(index) : nullptr;
    return [this, row](HeadsetStartStep step) {
        if (!row) {
            return;
        }
        // The row gets the current clock reading and the answer wait so it can work out its own
        // deadline. Tick then updates the overall countdown.
        row->Advance(step, m_options.monotonicMs(), m_options.answerWaitMs);
        Tick();
    };
}

void StartProgressViewModel::Finish(int run)
{
    if (run != m_run || !IsRunning()) {
        return;
    }
    // Any row still open when the run ends is marked NotSent, so no row is left waiting after
    // Finished.
    for (HeadsetStartViewModel* row : m_headsets->Items()) {
        if (!row->IsFinished()) {
            row->Advance(HeadsetStartStep::NotSent, m_options.monotonicMs(), m_options.answerWaitMs);
        }
    }
    m_ticker->stop();
    SetPhase(Phase::Finished);
    Tick();
}

void StartProgressViewModel::Abort(int run, const QString& reason)
{
    if (run != m_run || !IsRunning()) {
        return;
    }
    m_ticker->stop();
    // The reason is stored before SetPhase, because the SummaryTextChanged that SetPhase emits
    // makes views read SummaryText, which quotes it.
    m_abortReason = reason;
    SetPhase(Phase::Aborted);
    Tick();
}

void StartProgressViewModel::Dismiss()
{
    // A running start cannot be dismissed, so its rows stay shown until it finishes or aborts.
    if (!IsRunning()) {
        m_headsets->Clear();
        SetPhase(Phase::Idle);
    }
}

void StartProgressViewModel::Tick()
{
    const std::int64_t now = m_options.monotonicMs();
    int remaining = 0;
    for (HeadsetStartViewModel* row : m_headsets->Items()) {
        row->RefreshRemaining(now);
        // The shown countdown is the longest of any row: rows at 3 and 7 seconds give 7. With no
        // rows it is 0.
        remaining = std::max(remaining, row->RemainingSeconds());
    }
    SET_PROPERTY(m_remainingSeconds, remaining, &StartProgressViewModel::RemainingSecondsChanged);
    // The summary counts answers and the time left.
    Q_EMIT SummaryTextChanged();
}

void StartProgressViewModel::SetPhase(Phase phase)
{
    // These flags are derived from m_phase, so they must be read before it changes.
    const bool wasRunning = IsRunning();
    const bool wasShown = IsShown();
    m_phase = phase;
    if (wasRunning != IsRunning()) {
        Q_EMIT IsRunningChanged();
    }
    if (wasShown != IsShown()) {
        Q_EMIT IsShownChanged();
    }
    Q_EMIT SummaryTextChanged();
}

int StartProgressViewModel::CountAnswered() const
{
    int answered = 0;
    for (const HeadsetStartViewModel* row : m_headsets->Items()) {
        answered += row->IsAnswered() ? 1 : 0;
    }
    return answered;
}

bool StartProgressViewModel::HasFailures() const
{
    // An aborted start reports failures even when no row has failed.
    if (m_phase == Phase::Aborted) {
        return true;
    }
    const auto& rows = m_headsets->Items();
    return std::any_of(rows.begin(), rows.end(),
                       [](const HeadsetStartViewModel* row) { return row->IsFailed(); });
}

void StartProgressViewModel::Retranslate()
{
    for (HeadsetStartViewModel* headset : m_headsets->Items()) {
        headset->Retranslate();
    }
    Q_EMIT SummaryTextChanged();
}

QString StartProgressViewModel::SummaryText() const
{
    const int total = m_headsets->Count();
    const int answered = CountAnswered();
    switch (m_phase) {
    case Phase::Idle:
        return QStringLiteral("");
    case Phase::CheckingServer:
        return tr("正在检查内容服务器，随后向 %1 台设备发送启动").arg(total);
    case Phase::Sending:
        return tr("正在启动 %1 台设备：已应答 %2 台，最多还需 %3 秒")
            .arg(total)
            .arg(answered)
            .arg(m_remainingSeconds);
    case Phase::Finished:
        // With zero headsets, answered and total are both 0, so the completion text is chosen.
        if (answered == total) {
            return tr("启动完成：%1 台设备均已应答").arg(total);
        }
        // Every row that did not answer counts as failed: 5 rows with 3 answered shows 2 failed.
        return tr("启动结束：%1 台已应答，%2 台失败").arg(answered).arg(total - answered);
    case Phase::Aborted:
        return tr("启动未进行：%1").arg(m_abortReason);
    }
    return {};
}
