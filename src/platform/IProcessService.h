#pragma once

#include <QString>
#include <cstdint>

// Processes of the local machine: looking them up by name and starting an
// executable directly (never through a shell).
class IProcessService
{
public:
    virtual ~IProcessService() = default;

    // Process names carry no directory and no extension ("server" for
    // C:\Games\server.exe). False when no process has the name; true when
    // every process of that name is still running.
    virtual bool IsProcessAlive(const QString& processName) const = 0;

    // Starts the executable with the argument text split into arguments the
    // way a command line is; returns the process id. Throws std::runtime_error
    // with the system's reason when the process cannot be started.
    virtual std::int64_t StartProcess(const QString& executablePath, const QString& arguments,
                                      const QString& workingDirectory) = 0;
};
