/*
 * Tracks one headset's step in a start and the whole seconds left before that start must end.
 * Advance moves the step, sets or clears the deadline and refreshes RemainingSeconds.
 * RefreshRemaining can be called again with later monotonic times to count the seconds down
 * between steps.
 */
#include "viewmodels/HeadsetStartViewModel.h"

#include <algorithm>

HeadsetStartViewModel::HeadsetStartViewModel(StartTarget target, QObject* parent)
    : ObservableObject(parent), m_target(std::move(target))
{
}

QString HeadsetStartViewModel::StateText() const
{
    switch (m_step) {
    case HeadsetStartStep::Waiting:
        return tr("等待发送");
    case HeadsetStartStep::CloseSent:
        return tr("已发送：关闭旧内容");
    case HeadsetStartStep::OpenSent:
        return tr("已发送：启动内容");
    case HeadsetStartStep::Answered:
        return tr("已应答");
    case HeadsetStartStep::NotSent:
        return tr("发送失败：设备未连接");
    case HeadsetStartStep::TimedOut:
        return tr("超时未应答");
    }
    // Reached only for a value outside the listed steps.
    return {};
}

bool HeadsetStartViewModel::IsFinished() const
{
    return m_step == HeadsetStartStep::Answered || IsFailed();
}

bool HeadsetStartViewModel::IsFailed() const
{
    return m_step == HeadsetStartStep::NotSent || m_step == HeadsetStartStep::TimedOut;
}

void HeadsetStartViewModel::Advance(HeadsetStartStep step, std::int64_t nowMs, std::int64_t waitMs)
{
    // A repeated step, or any step after Answered, NotSent or TimedOut, is ignored, so a finished
    // headset stays finished.
    if (step == m_step || IsFinished()) {
        return;
    }
    m_step = step;
    switch (step) {
    case HeadsetStartStep::CloseSent:
        // The close, then the open, each answered or timed out.
        m_deadlineMs = nowMs + 2 * waitMs;
        break;
    case HeadsetStartStep::OpenSent:
        m_deadlineMs = nowMs + waitMs;
        break;
    default:
        // Waiting and the finished steps have no deadline, so RemainingSeconds drops to 0.
        m_deadlineMs = -1;
        break;
    }
    Q_EMIT StepChanged();
    RefreshRemaining(nowMs);
}

void HeadsetStartViewModel::RefreshRemaining(std::int64_t nowMs)
{
    // No deadline, or one already passed, gives 0 ms; 1500 ms left shows 2 and 1 ms shows 1.
    const std::int64_t leftMs = m_deadlineMs < 0 ? 0 : std::max<std::int64_t>(0, m_deadlineMs - nowMs);
    // Rounded up: "1 s" until the very end, never "0 s" while still waiting.
    SET_PROPERTY(m_remainingSeconds, static_cast<int>((leftMs + 999) / 1000),
                 &HeadsetStartViewModel::RemainingSecondsChanged);
}
