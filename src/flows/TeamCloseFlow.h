#pragma once

#include "models/ContentSnapshot.h"
#include "models/HmdMessages.h"
#include "services/IHmdDeviceService.h"
#include "services/IIdSource.h"
#include "services/ILaunchParameterRecordService.h"
#include "services/ILogService.h"
#include "services/ISettingsService.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include <qcorotask.h>

// The connected headsets an ending team's content may be closed on.
struct TeamHeadsets
{
    // The team's own: headsets this console started into the team (and into
    // no other team since), as far as they are connected now.
    QList<HmdSocketClientInfo> own;
    // Every connected headset, the team's own among them.
    QList<HmdSocketClientInfo> all;
    // Whether the console knows the team's headsets at all: a team started
    // elsewhere has no launch records here, and own is then meaningless.
    bool isKnown = false;
};

enum class CloseRequestOutcome
{
    Answered,
    Failed,
    TimedOut,
};

// Told of each close request as it goes out and as it ends, on the UI
// thread: headset is the index in the list being closed, package the index
// in the package list.
struct CloseObserver
{
    std::function<void(int headset, int package)> sent;
    std::function<void(int headset, int package, CloseRequestOutcome outcome)> ended;
};

// Ending a team's content on headsets: which headsets are the team's own,
// which packages are closed, and the close requests themselves, sent one
// after the other so each waits its own answer. Used by the team detail;
// all on the UI thread.
class TeamCloseFlow final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        IHmdDeviceService& hmd;
        ISettingsService& settings;
        ILogService& log;
        IIdSource& ids;
        // Which headsets the console started into which team; without them
        // no team's own headsets are known.
        ILaunchParameterRecordService* records = nullptr;
        // The serial number a connected headset reported (empty: none yet);
        // without it no headset can be told to be a team's own.
        std::function<QString(int clientId)> serialOfClient = {};
    };

    static inline const QString kTestPackage = QStringLiteral("com.quvan.test");

    explicit TeamCloseFlow(Services services, QObject* parent = nullptr);

    // The team's own headsets, from the launch records (which headset each
    // launched player runs on) and the team's players as the bridge reports
    // them, beside every connected headset.
    TeamHeadsets HeadsetsOf(const TeamSnapshot& team) const;
    // The configured package, then the test package; blanks and repeats dropped.
    QStringList ClosePackages() const;
    // Closes every package on every headset, one request after the other;
    // yields how many headsets did not confirm every close.
    QCoro::Task<int> CloseContentOn(QList<HmdSocketClientInfo> headsets, QStringList packages,
                                    CloseObserver observer = {});

private:
    Services m_services;
};
