#pragma once

#include "platform/IProcessService.h"

// Processes from /proc; starts through QProcess, which execs the program
// directly with an argument vector.
class LinuxProcessService final : public IProcessService
{
public:
    bool IsProcessAlive(const QString& processName) const override;
    std::int64_t StartProcess(const QString& executablePath, const QString& arguments,
                              const QString& workingDirectory) override;

    // The name a process is known by: its executable's file name without the
    // last extension, from /proc/<pid>/exe, else from the kernel's short name.
    static QString ProcessNameOf(const QString& procEntry);
};
