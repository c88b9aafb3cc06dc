#pragma once

#include "models/BridgeStatus.h"
#include "models/ContentSnapshot.h"

#include <QObject>
#include <memory>

#include <qcorotask.h>

// The console's view of the content's bridge: whether it is connected, and
// the running teams as its snapshots report them, at most ten times a
// second. Lives on the UI thread; its signals are raised there.
class IBridgeSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IBridgeSession() override = default;

    // Tries to connect until the first success; later drops are repaired by
    // the bridge client itself. Started once, not awaited.
    virtual QCoro::Task<void> ConnectToBridgeServerWithRetry() = 0;
    // Takes the bridge address from the settings: when it differs from the
    // one in use, drops the connection (or the wait for the next attempt)
    // and connects to the new address at once. Called after every save of
    // the configuration.
    virtual void ApplyBridgeAddress() = 0;
    virtual bool IsConnected() const = 0;
    // The connection state, the address and since when, for the operator.
    virtual BridgeStatus Status() const = 0;
    // True while snapshot frames that cannot be decoded at all keep coming
    // (the last one less than a few seconds ago): the bridge is connected
    // but the console cannot read what it sends.
    virtual bool HasUndecodableSnapshots() const = 0;
    // The newest accepted snapshot, or null; replaced, never modified.
    virtual std::shared_ptr<const ContentSnapshot> LatestSnapshot() const = 0;

Q_SIGNALS:
    void IsConnectedChanged(bool isConnected);
    // The operator saved another address: the connection about to drop is
    // left on purpose (raised before IsConnectedChanged(false)).
    void AddressReplaced(const QString& address);
    void StatusChanged(const BridgeStatus& status);
    void UndecodableSnapshotsChanged(bool undecodable);
    // A processed snapshot for the team list and the live map; when the UI
    // thread falls behind, older ones are skipped, never queued.
    void SnapshotProcessed(std::shared_ptr<const ContentSnapshot> snapshot);
};

Q_DECLARE_METATYPE(std::shared_ptr<const ContentSnapshot>)
Q_DECLARE_METATYPE(BridgeStatus)
