#pragma once

#include <QObject>

// Announces the console to the venue's headsets by a UDP broadcast every
// second, from every active IPv4 address of the PC.
class IBroadcastService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IBroadcastService() override = default;

    // The first broadcast goes out one interval after Start.
    virtual void Start() = 0;
    virtual void Stop() = 0;
};
