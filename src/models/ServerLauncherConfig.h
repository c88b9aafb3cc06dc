#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// One content server entry of serverlauncherconfig.json.
struct ServerItemConfig
{
    std::int32_t Index = 0;
    bool IsFrozen = false;
    QString Path = QStringLiteral("");
    QString Name = QStringLiteral("");
    QString IP = QStringLiteral("");
    std::int32_t Port = 0;
    bool IsRunning = false;
    QString Arguments = QStringLiteral("");
    bool operator==(const ServerItemConfig&) const = default;
};

// The content servers the operator's launcher knows.
struct ServerLauncherConfig
{
    QList<ServerItemConfig> ServerItems;
    bool operator==(const ServerLauncherConfig&) const = default;
};
