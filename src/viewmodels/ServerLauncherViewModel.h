/*
 * Declares the launcher list: the Servers list for QML, the selected server and the running count.
 * LoadConfig fills all of these, and UpdateRunningCount keeps the count current.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "services/IProcessLauncherService.h"
#include "services/ISettingsService.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/ServerItemViewModel.h"

#include <QList>
#include <QPointer>

// The content servers listed in serverlauncherconfig.json, read once at
// start-up, with the number of them that run.
class ServerLauncherViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QList<QObject*> Servers READ ServersObjects NOTIFY ServersChanged)
    Q_PROPERTY(ServerItemViewModel* SelectedServer READ SelectedServer WRITE SetSelectedServer NOTIFY
                   SelectedServerChanged)
    Q_PROPERTY(int RunningCount READ RunningCount NOTIFY RunningCountChanged)

public:
    ServerLauncherViewModel(ISettingsService& settings, IProcessLauncherService& processes,
                            QObject* parent = nullptr);

    const QList<ServerItemViewModel*>& Servers() const { return m_servers; }
    ServerItemViewModel* SelectedServer() const { return m_selectedServer; }
    void SetSelectedServer(ServerItemViewModel* server);
    int RunningCount() const { return m_runningCount; }

    void LoadConfig();
    void UpdateRunningCount();

Q_SIGNALS:
    void ServersChanged();
    void SelectedServerChanged();
    void RunningCountChanged();

private:
    // QML reads Servers as QObject pointers, so each read builds a new list holding the same item
    // pointers; the launcher still owns the items.
    QList<QObject*> ServersObjects() const { return {m_servers.begin(), m_servers.end()}; }

    ISettingsService& m_settings;
    IProcessLauncherService& m_processes;
    QList<ServerItemViewModel*> m_servers;
    // A QPointer, so a deleted item reads back as null instead of as a dangling pointer.
    QPointer<ServerItemViewModel> m_selectedServer;
    int m_runningCount = 0;
};
