/*
 * Keeps one headset's counts of close-request outcomes and turns them into a single state text.
 * MarkSent shows which request is awaiting an answer, and Record adds an outcome and returns to
 * the count-based text. The flags exposed under StateChanged are read from the same counts.
 */
#include "viewmodels/TeamCloseHeadsetViewModel.h"

TeamCloseHeadsetViewModel::TeamCloseHeadsetViewModel(QString headset, int requests, QObject* parent)
    : TeamCloseHeadsetViewModel([headset = std::move(headset)] { return headset; }, requests, parent)
{
}

TeamCloseHeadsetViewModel::TeamCloseHeadsetViewModel(std::function<QString()> headset, int requests,
                                                     QObject* parent)
    : ObservableObject(parent), m_headset(std::move(headset)), m_requests(requests)
{
    // No outcome has been recorded yet, so the first state is the waiting text.
    UpdateState(-1);
}

void TeamCloseHeadsetViewModel::Retranslate()
{
    Q_EMIT HeadsetChanged();
    // Keeps m_sentIndex, so a request still awaiting its answer is still shown as sent after the
    // language changes.
    UpdateState(m_sentIndex);
}

void TeamCloseHeadsetViewModel::MarkSent(int index)
{
    UpdateState(index);
}

void TeamCloseHeadsetViewModel::Record(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Answered:
        ++m_answered;
        break;
    case Outcome::Failed:
        ++m_failed;
        break;
    case Outcome::TimedOut:
        ++m_timedOut;
        break;
    }
    // -1 clears the sent marker: once an outcome is in, the text goes back to the counts.
    UpdateState(-1);
}

void TeamCloseHeadsetViewModel::UpdateState(int sentIndex)
{
    m_sentIndex = sentIndex;
    QString state;
    // A sent request takes precedence over the counts. Index 1 of 3 reads as 2/3 sent.
    if (sentIndex >= 0) {
        state = tr("已发送 %1/%2，等待应答").arg(sentIndex + 1).arg(m_requests);
    } else if (!IsFinished()) {
        // Example: with 3 requests and 1 outcome, this shows 1/3 completed.
        state = Done() == 0 ? tr("等待发送") : tr("已完成 %1/%2").arg(Done()).arg(m_requests);
    } else if (m_failed > 0) {
        state = tr("失败");
    } else if (m_timedOut > 0) {
        state = tr("超时");
    } else {
        state = tr("已应答");
    }
    // One signal for the text and the flags, which change only with it.
    SET_PROPERTY(m_state, state, &TeamCloseHeadsetViewModel::StateChanged);
}
