#pragma once

#include "flows/IAlertSink.h"
#include "models/HmdMessages.h"
#include "services/IHmdDeviceService.h"
#include "services/IIdSource.h"
#include "services/ILaunchParameterRecordService.h"
#include "services/ILogService.h"
#include "services/IProcessLauncherService.h"
#include "services/ISettingsService.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

#include <qcorotask.h>

// The operator's launch form as one start reads it.
struct LaunchForm
{
    QString nickname;
    QString phone;
    QString roomName;
    QString languageType;
    QString avatar;
    int netRoleIndex = 0;
};

// The headset a start goes to, read from its row before the first wait, so
// the row may go away meanwhile.
struct StartTarget
{
    int clientId = 0;
    QString deviceId;
    QString sequenceText;
};

// What every player of one start shares.
struct TeamLaunch
{
    QString teamName;
    QString teamOriginId;
    QString teamCount;
    std::int64_t contentId = 0;
    QString packageName;
    // Drawn once for a team started on several headsets; empty: drawn per start.
    QString roomId;
};

// How far one headset's start has come: its close and open requests go out
// one after the other, and the open request is answered, was not sent (the
// headset is not connected) or found no answer in time.
// What starting content works with, from the flow up to the device panel
// that makes it; every service outlives them.
struct StartServices
{
    IHmdDeviceService& hmd;
    ISettingsService& settings;
    IProcessLauncherService& processes;
    ILogService& log;
    ILaunchParameterRecordService& records;
    IIdSource& ids;
    // Where a start that cannot go on, or fails, is reported.
    IAlertSink& alerts;
    // The current local time; tests pass a fixed one.
    std::function<QDateTime()> clock = {};
    // A monotonic clock in milliseconds for how long headsets stay silent
    // and how long a start may still take; tests pass one they move by hand.
    std::function<std::int64_t()> monotonicMs = {};
};

enum class HeadsetStartStep
{
    Waiting,
    CloseSent,
    OpenSent,
    Answered,
    NotSent,
    TimedOut,
};

// Told each step of one headset's start as it happens, on the UI thread.
using HeadsetStartObserver = std::function<void(HeadsetStartStep)>;

// Starting content on a headset: the content server check, the launch
// parameters, the launch record, then close and open requests. Used by the
// device panel for one headset and for several at once; all on the UI thread.
class GameStartFlow final : public QObject
{
    Q_OBJECT
public:
    using Services = StartServices;

    static inline const QString kVenueId = QStringLiteral("16944704615612511");
    static inline const QString kContentVersion = QStringLiteral("1.0.0");
    static inline const QString kCheckFrequency = QStringLiteral("-1");
    static inline const QString kDefaultTelephone = QStringLiteral("123456");
    static inline const QString kIconLink = QStringLiteral("127.0.0.1/xxx");
    static inline const QString kMaxConfigUpdateUrl =
        QStringLiteral("http://127.0.0.1:8000/test/manifest.json");
    static inline const QString kPackageType = QStringLiteral("apk");

    explicit GameStartFlow(Services services, QObject* parent = nullptr);

    // Makes sure the configured content server runs; false ends the start.
    QCoro::Task<bool> EnsureContentServerStartedAsync();
    // Records the launch and opens the package on the headset; true when the
    // open request was answered. The observer, if any, follows the requests.
    QCoro::Task<bool> StartApkGame(StartTarget device, TeamLaunch team, LaunchForm form,
                                   HeadsetStartObserver observer = {});
    QCoro::Task<bool> OpenApk(int clientId, QString type, QString packageName, QString className,
                              QString launcherParam, HeadsetStartObserver observer = {});
    QString GenLauncherParam(std::int64_t contentId, const QString& playerOriginId, const QString& playerNick,
                             const QString& teamName, const QString& teamOriginId, const QString& teamCount,
                             const QString& secretKey, bool asExecutable, const LaunchForm& form,
                             const QString& roomId = {});
    QString NextRoomId();

Q_SIGNALS:
    void OnToastRequested(const QString& message, bool isSuccess);

private:
    // Logs text and detail as they stand; the alert shows text translated.
    void ReportFailure(const char* text, const QString& detail);

    Services m_services;
};
