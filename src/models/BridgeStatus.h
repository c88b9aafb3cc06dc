#pragma once

#include <QDateTime>
#include <QString>

// Where the console stands with the content's bridge server.
enum class BridgeLinkState
{
    // Not connected yet to this address: the first attempts, or a new
    // address saved in the configuration.
    Connecting,
    Connected,
    // The connection to this address was up and dropped; the client is
    // trying to get it back.
    Lost,
};

// The bridge connection as the team column tells the operator about it.
struct BridgeStatus
{
    BridgeLinkState State = BridgeLinkState::Connecting;
    // "ip:port" of the bridge server in use; empty before the settings are read.
    QString Address;
    // Local time at which State began (for Connecting: since when the
    // console has been trying this address).
    QDateTime Since;

    bool operator==(const BridgeStatus&) const = default;
};
