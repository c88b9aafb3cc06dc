#pragma once

#include <QtQml/qqmlregistration.h>

#include "flows/IAlertSink.h"
#include "viewmodels/AlertItemViewModel.h"
#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/ViewModelList.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

// The failures the operator has not acknowledged yet. Each alert stays open
// until the operator acknowledges it, alone or with all others; the list
// shows the newest kListed of them, while OpenCount counts every open one.
// A toast announces new alerts: alerts raised close together share one
// toast that says how many more came with it, so none is announced by a
// toast that a later one replaces at once. Producers log their alerts; the
// list only keeps them. UI thread only.
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class AlertListViewModel : public ObservableObject, public IAlertSink
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(ViewModelListModel* Alerts READ Alerts CONSTANT)
    Q_PROPERTY(int OpenCount READ OpenCount NOTIFY OpenCountChanged)
    Q_PROPERTY(int UnlistedCount READ UnlistedCount NOTIFY UnlistedCountChanged)
    Q_PROPERTY(bool IsVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(Command* ToggleCommand READ ToggleCommand CONSTANT)
    Q_PROPERTY(Command* CloseCommand READ CloseCommand CONSTANT)
    Q_PROPERTY(Command* AcknowledgeAllCommand READ AcknowledgeAllCommand CONSTANT)

public:
    // Runs an action once after a delay on the UI thread; tests pass a fake.
    using DelayScheduler = std::function<void(int delayMs, std::function<void()> action)>;

    struct Options
    {
        // The local time an alert is raised at.
        std::function<QDateTime()> clock = {};
        DelayScheduler scheduler = {};
    };

    static constexpr int kListed = 200;
    // Alerts raised within this time of the first share its toast: a burst
    // (a row of headsets dropping at once) arrives over a few event-loop turns.
    static constexpr int kToastGatherMs = 150;

    explicit AlertListViewModel(QObject* parent = nullptr);
    explicit AlertListViewModel(Options options, QObject* parent = nullptr);

    void Raise(const Alert& alert) override;

    ViewModelList<AlertItemViewModel>* Alerts() const { return m_alerts; }
    int OpenCount() const { return static_cast<int>(m_alerts->Count()) + m_unlistedCount; }
    // Open alerts older than the listed ones; acknowledged only with all.
    int UnlistedCount() const { return m_unlistedCount; }
    bool IsVisible() const { return m_isVisible; }
    void SetIsVisible(bool value) { SET_PROPERTY(m_isVisible, value, &AlertListViewModel::IsVisibleChanged); }

    Q_INVOKABLE void Acknowledge(AlertItemViewModel* alert);
    void AcknowledgeAll();
    // The operator's language changed: every listed alert is told anew.
    void Retranslate();

    // The serial numbers of the headsets and the ids of the teams that an
    // open alert concerns, listed or not.
    QSet<QString> OpenHeadsets() const;
    QSet<QString> OpenTeams() const;

    Command* ToggleCommand();
    Command* CloseCommand();
    Command* AcknowledgeAllCommand();

Q_SIGNALS:
    void OnToastRequested(const QString& message, bool isSuccess);
    // Each alert as it is raised (the toast gathers several into one).
    void AlertRaised(const Alert& alert);
    void OpenCountChanged();
    void UnlistedCountChanged();
    void IsVisibleChanged();
    void OpenHeadsetsChanged();
    void OpenTeamsChanged();

private:
    // Open alerts per subject id, for one kind of subject.
    using SubjectCounts = QHash<QString, int>;

    SubjectCounts* CountsFor(AlertSubject subject);
    void Count(const Alert& alert, int delta);
    void AnnounceGathered();
    Command* LazyCommand(QPointer<Command>& slot, std::function<void()> action);

    Options m_options;
    ViewModelList<AlertItemViewModel>* m_alerts;
    int m_unlistedCount = 0;
    bool m_isVisible = false;
    SubjectCounts m_openHeadsets;
    SubjectCounts m_openTeams;
    // What the pending toast announces: the first alert raised since it was
    // scheduled and how many were raised in all.
    Alert m_firstUnannounced;
    int m_unannouncedCount = 0;
    QPointer<Command> m_toggleCommand;
    QPointer<Command> m_closeCommand;
    QPointer<Command> m_acknowledgeAllCommand;
};
