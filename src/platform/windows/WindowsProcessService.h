#pragma once

#ifdef _WIN32

#include "platform/IProcessService.h"

// Processes from a Toolhelp32 snapshot; starts with CreateProcessW, which
// runs the executable itself rather than a shell association.
class WindowsProcessService final : public IProcessService
{
public:
    bool IsProcessAlive(const QString& processName) const override;
    std::int64_t StartProcess(const QString& executablePath, const QString& arguments,
                              const QString& workingDirectory) override;
};

#endif
