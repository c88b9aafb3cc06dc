/*
 * Stands in for the process launcher: it records every liveness query and start request, and
 * answers from fields the test sets.
 */
#pragma once

#include "services/IProcessLauncherService.h"

#include <QStringList>

// Processes as a list of names; a start succeeds unless told otherwise.
class FakeProcessLauncherService final : public IProcessLauncherService
{
public:
    bool IsProcessAlive(const QString& processName) override
    {
        asked.append(processName);
        return alive.contains(processName);
    }
    QCoro::Task<std::optional<StartedProcess>> StartProcessAsync(QString path, QString arguments) override
    {
        started.append(path);
        startArguments.append(arguments);
        // A failed start has still recorded its path and arguments above.
        if (!startSucceeds) {
            co_return std::nullopt;
        }
        // Every successful start reports the same process id, paired with the requested path.
        co_return StartedProcess{77, path};
    }

    QStringList alive;
    QStringList asked;
    QStringList started;
    QStringList startArguments;
    bool startSucceeds = true;
};
