#include "services/ProcessLauncherService.h"

#include "concurrency/OffThread.h"

#include <QFileInfo>

#include <exception>

ProcessLauncherService::ProcessLauncherService(ILogService& log, std::unique_ptr<IProcessService> processes)
    : m_log(log), m_processes(std::move(processes))
{
}

bool ProcessLauncherService::IsProcessAlive(const QString& processName)
{
    return m_processes->IsProcessAlive(processName);
}

std::optional<StartedProcess> ProcessLauncherService::StartProcess(const QString& path,
                                                                   const QString& arguments)
{
    const QFileInfo file(path);
    if (!file.isFile()) {
        m_log.LogError(QStringLiteral("Executable not found: ") + path);
        return std::nullopt;
    }
    try {
        // Servers read their data relative to their own folder.
        const QString workingDirectory = path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
                                             ? file.absolutePath()
                                             : QString();
        const auto pid = m_processes->StartProcess(path, arguments, workingDirectory);
        m_log.Log(QStringLiteral("Started process: ") + path);
        return StartedProcess{pid, path};
    } catch (const std::exception& e) {
        m_log.LogError(QStringLiteral("Failed to start process: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QCoro::Task<std::optional<StartedProcess>> ProcessLauncherService::StartProcessAsync(QString path,
                                                                                     QString arguments)
{
    // Process creation may take a while on a busy PC; it runs on a pool
    // thread and the caller resumes on its own thread when it is done.
    auto starting = OffThread([this, path, arguments] { return StartProcess(path, arguments); });
    co_return co_await std::move(starting);
}
