#pragma once

#include <QtQml/qqmlregistration.h>

#include "flows/GameStartFlow.h"
#include "protocol/DisplayText.h"
#include "viewmodels/ObservableObject.h"

#include <QString>
#include <cstdint>

// One headset of a running or finished start: where its requests are and
// how long it may still take.
class HeadsetStartViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the start progress, not by views")
    Q_PROPERTY(QString SequenceText READ SequenceText CONSTANT)
    Q_PROPERTY(QString DeviceId READ DeviceId CONSTANT)
    Q_PROPERTY(QString StateText READ StateText NOTIFY StepChanged)
    Q_PROPERTY(bool IsFinished READ IsFinished NOTIFY StepChanged)
    Q_PROPERTY(bool IsFailed READ IsFailed NOTIFY StepChanged)
    Q_PROPERTY(bool IsAnswered READ IsAnswered NOTIFY StepChanged)
    Q_PROPERTY(int RemainingSeconds READ RemainingSeconds NOTIFY RemainingSecondsChanged)

public:
    // Most characters of a serial number shown.
    static constexpr qsizetype kShownSerialChars = 64;

    HeadsetStartViewModel(StartTarget target, QObject* parent = nullptr);

    QString SequenceText() const { return m_target.sequenceText; }
    // The serial number the headset reported, as the screen shows it.
    QString DeviceId() const { return DisplayText(m_target.deviceId, kShownSerialChars); }
    // The operator's language changed: the state is said anew.
    void Retranslate() { Q_EMIT StepChanged(); }
    QString StateText() const;
    bool IsFinished() const;
    bool IsFailed() const;
    bool IsAnswered() const { return m_step == HeadsetStartStep::Answered; }
    // Whole seconds up to the latest moment the start on this headset ends;
    // 0 once it has ended or before its first request.
    int RemainingSeconds() const { return m_remainingSeconds; }
    // The latest end on the monotonic clock, -1 when there is none.
    std::int64_t DeadlineMs() const { return m_deadlineMs; }

    // Takes the step reached at nowMs; waitMs is how long the headset
    // server waits for one answer.
    void Advance(HeadsetStartStep step, std::int64_t nowMs, std::int64_t waitMs);
    void RefreshRemaining(std::int64_t nowMs);

Q_SIGNALS:
    void StepChanged();
    void RemainingSecondsChanged();

private:
    StartTarget m_target;
    HeadsetStartStep m_step = HeadsetStartStep::Waiting;
    std::int64_t m_deadlineMs = -1;
    int m_remainingSeconds = 0;
};
