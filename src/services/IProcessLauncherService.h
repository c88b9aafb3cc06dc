#pragma once

#include "models/StartedProcess.h"

#include <QString>
#include <optional>

#include <qcorotask.h>

// Checks for and starts local server processes (the content's server).
class IProcessLauncherService
{
public:
    virtual ~IProcessLauncherService() = default;

    // Runs on the caller's thread.
    virtual bool IsProcessAlive(const QString& processName) = 0;
    // Starts the executable on a worker thread, in its own directory; nothing
    // when the file is missing or the start failed (both logged).
    virtual QCoro::Task<std::optional<StartedProcess>> StartProcessAsync(QString path, QString arguments) = 0;
};
