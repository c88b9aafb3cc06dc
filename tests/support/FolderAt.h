#pragma once

#include "platform/IAppFolders.h"
#include "platform/INetworkAdapterProvider.h"

#include <QString>

// Every folder of the console in one test folder: setting.json, the data
// folders and the local application data all live there.
class FolderAt final : public IAppFolders
{
public:
    explicit FolderAt(QString folder) : m_folder(std::move(folder)) {}
    QString ProgramFolder() const override { return m_folder; }
    QString LocalAppDataFolder() const override { return m_folder; }

private:
    QString m_folder;
};

// A machine without network adapters: the console falls back to loopback.
class NoAdapters final : public INetworkAdapterProvider
{
public:
    QList<NetworkAdapter> Adapters() const override { return {}; }
};
