/*
 * Builds one item per configured server from the settings service and makes each a child of the
 * launcher. RunningCount is kept equal to the number of items whose IsRunning is true by
 * recounting whenever any item changes.
 */
#include "viewmodels/ServerLauncherViewModel.h"

#include <algorithm>

ServerLauncherViewModel::ServerLauncherViewModel(ISettingsService& settings,
                                                 IProcessLauncherService& processes, QObject* parent)
    : ObservableObject(parent), m_settings(settings), m_processes(processes)
{
    LoadConfig();
}

void ServerLauncherViewModel::SetSelectedServer(ServerItemViewModel* server)
{
    // A repeated selection returns here without emitting SelectedServerChanged.
    if (m_selectedServer == server) {
        return;
    }
    m_selectedServer = server;
    Q_EMIT SelectedServerChanged();
}

void ServerLauncherViewModel::LoadConfig()
{
    const ServerLauncherConfig config = m_settings.GetServerLauncherConfig();
    // The old items are deleted before the rebuild, and their connections go with them; a selected
    // item among them reads back as null through the QPointer.
    qDeleteAll(m_servers);
    m_servers.clear();
    for (const ServerItemConfig& entry : config.ServerItems) {
        auto* item = new ServerItemViewModel(entry, this);
        connect(item, &ServerItemViewModel::IsRunningChanged, this,
                &ServerLauncherViewModel::UpdateRunningCount);
        m_servers.append(item);
    }
    Q_EMIT ServersChanged();
    // Recounts after the rebuild, so an empty config yields 0.
    UpdateRunningCount();
}

void ServerLauncherViewModel::UpdateRunningCount()
{
    const int running = static_cast<int>(std::count_if(
        m_servers.begin(), m_servers.end(), [](const ServerItemViewModel* s) { return s->IsRunning(); }));
    SET_PROPERTY(m_runningCount, running, &ServerLauncherViewModel::RunningCountChanged);
}
