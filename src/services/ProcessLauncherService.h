/*
 * Declares a process launcher that implements IProcessLauncherService, borrows the log service,
 * owns the IProcessService it holds, and has a private synchronous StartProcess beside the
 * asynchronous override.
 */
#pragma once

#include "platform/IProcessService.h"
#include "services/ILogService.h"
#include "services/IProcessLauncherService.h"

#include <memory>

class ProcessLauncherService final : public IProcessLauncherService
{
public:
    ProcessLauncherService(ILogService& log, std::unique_ptr<IProcessService> processes);

    bool IsProcessAlive(const QString& processName) override;
    QCoro::Task<std::optional<StartedProcess>> StartProcessAsync(QString path, QString arguments) override;

private:
    std::optional<StartedProcess> StartProcess(const QString& path, const QString& arguments);

    ILogService& m_log;
    std::unique_ptr<IProcessService> m_processes;
};
