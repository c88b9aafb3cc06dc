#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/ObservableObject.h"

#include <QString>

#include <functional>

// One headset while "结束" closes the content on it: which headset, and how
// its close requests stand (waiting, sent, answered, failed, timed out).
class TeamCloseHeadsetViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QString Headset READ Headset NOTIFY HeadsetChanged)
    Q_PROPERTY(QString State READ State NOTIFY StateChanged)
    Q_PROPERTY(bool IsFailed READ IsFailed NOTIFY StateChanged)
    Q_PROPERTY(bool IsFinished READ IsFinished NOTIFY StateChanged)

public:
    enum class Outcome
    {
        Answered,
        Failed,
        TimedOut,
    };

    // headset: how the operator recognises it; requests: how many close
    // requests it gets (one per package).
    TeamCloseHeadsetViewModel(QString headset, int requests, QObject* parent = nullptr);
    // headset makes the name anew in the operator's current language.
    TeamCloseHeadsetViewModel(std::function<QString()> headset, int requests, QObject* parent = nullptr);

    QString Headset() const { return m_headset(); }
    QString State() const { return m_state; }
    // Some request failed or timed out.
    bool IsFailed() const { return m_failed > 0 || m_timedOut > 0; }
    // Every request has its outcome.
    bool IsFinished() const { return Done() == m_requests; }
    // Whether every request was answered; false before the last outcome.
    bool IsAnswered() const { return IsFinished() && m_answered == m_requests; }
    bool HasFailure() const { return m_failed > 0; }
    bool HasTimeOut() const { return m_timedOut > 0; }

    // Request number index (from 0) went out and awaits its answer.
    void MarkSent(int index);
    void Record(Outcome outcome);
    // The operator's language changed: the name and the state are made anew.
    void Retranslate();

Q_SIGNALS:
    void HeadsetChanged();
    void StateChanged();

private:
    int Done() const { return m_answered + m_failed + m_timedOut; }
    void UpdateState(int sentIndex);

    std::function<QString()> m_headset;
    int m_requests;
    // The request that awaits its answer, or -1.
    int m_sentIndex = -1;
    int m_answered = 0;
    int m_failed = 0;
    int m_timedOut = 0;
    QString m_state;
};
