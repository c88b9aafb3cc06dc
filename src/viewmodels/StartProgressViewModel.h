#pragma once

#include <QtQml/qqmlregistration.h>

#include "flows/GameStartFlow.h"
#include "viewmodels/Command.h"
#include "viewmodels/HeadsetStartViewModel.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/ViewModelList.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

// The latest start on one or many headsets, while it runs and after: each
// headset's state and how long the start may still take at most. A start
// that runs is never hidden; its result stays until dismissed or the next
// start begins. UI thread only.
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class StartProgressViewModel : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the launch form, not by views")
    Q_PROPERTY(ViewModelListModel* Headsets READ Headsets CONSTANT)
    Q_PROPERTY(bool IsRunning READ IsRunning NOTIFY IsRunningChanged)
    Q_PROPERTY(bool IsShown READ IsShown NOTIFY IsShownChanged)
    Q_PROPERTY(bool HasFailures READ HasFailures NOTIFY SummaryTextChanged)
    Q_PROPERTY(QString SummaryText READ SummaryText NOTIFY SummaryTextChanged)
    Q_PROPERTY(int RemainingSeconds READ RemainingSeconds NOTIFY RemainingSecondsChanged)
    Q_PROPERTY(Command* DismissCommand READ DismissCommand CONSTANT)

public:
    // How long the headset server waits for one answer.
    static constexpr std::int64_t kAnswerWaitMs = 10'000;
    static constexpr int kTickMs = 500;

    struct Options
    {
        // A monotonic clock in milliseconds; tests pass one they move by hand.
        std::function<std::int64_t()> monotonicMs = {};
        std::int64_t answerWaitMs = kAnswerWaitMs;
    };

    explicit StartProgressViewModel(QObject* parent = nullptr);
    explicit StartProgressViewModel(Options options, QObject* parent = nullptr);

    ViewModelList<HeadsetStartViewModel>* Headsets() const { return m_headsets; }
    bool IsRunning() const { return m_phase == Phase::CheckingServer || m_phase == Phase::Sending; }
    bool IsShown() const { return m_phase != Phase::Idle; }
    bool HasFailures() const;
    // The operator's language changed: the summary and each headset's state are said anew.
    void Retranslate();
    QString SummaryText() const;
    int RemainingSeconds() const { return m_remainingSeconds; }
    Command* DismissCommand();

    // A new start on these headsets; the previous one's rows go. Returns the
    // run the other calls name, so a start that ends after a newer one began
    // changes nothing.
    int Begin(const QList<StartTarget>& targets);
    // The content server is ready; the requests go out.
    void BeginSending(int run);
    // Follows the headset at index in the run's list.
    HeadsetStartObserver ObserverFor(int run, int index);
    // Every request has ended; a headset not finished by now failed.
    void Finish(int run);
    // The start ended before any request went out, for the given reason.
    void Abort(int run, const QString& reason);
    void Dismiss();
    // Counts the time down; runs every kTickMs while a start runs.
    void Tick();

Q_SIGNALS:
    void IsRunningChanged();
    void IsShownChanged();
    void SummaryTextChanged();
    void RemainingSecondsChanged();

private:
    enum class Phase
    {
        Idle,
        CheckingServer,
        Sending,
        Finished,
        Aborted,
    };

    void SetPhase(Phase phase);
    int CountAnswered() const;

    Options m_options;
    ViewModelList<HeadsetStartViewModel>* m_headsets;
    Phase m_phase = Phase::Idle;
    int m_run = 0;
    QString m_abortReason;
    int m_remainingSeconds = 0;
    QTimer* m_ticker;
    QPointer<Command> m_dismissCommand;
};
