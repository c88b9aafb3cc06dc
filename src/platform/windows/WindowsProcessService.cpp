/*
 * Finds processes by executable name in a Toolhelp snapshot and starts programs with
 * CreateProcessW, on Windows builds only. IsProcessAlive matches each snapshot entry's file name
 * without its last extension and asks IsRunning whether that pid still runs. HandleGuard closes
 * the snapshot and process handles, and LastErrorText turns the thread's last error into the
 * exception message that StartProcess throws.
 */
#ifdef _WIN32

#include "platform/windows/WindowsProcessService.h"

#include "platform/ProcessServiceFactory.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: tlhelp32.h uses its types without including it.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

namespace {

// Closes a Win32 handle when it goes out of scope.
class HandleGuard
{
public:
    // Takes ownership of handle; null and INVALID_HANDLE_VALUE both mean none, since OpenProcess
    // and CreateToolhelp32Snapshot report failure with different ones.
    explicit HandleGuard(HANDLE handle) : m_handle(handle) {}
    ~HandleGuard()
    {
        if (m_handle && m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

QString LastErrorText()
{
    // Must be called before any other Win32 call can replace the thread's last error.
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // trimmed drops the line break that system messages end with; the buffer FormatMessageW
    // allocated is freed with LocalFree.
    QString text = length ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed()
                          : QStringLiteral("Win32 error %1").arg(code);
    if (buffer) {
        LocalFree(buffer);
    }
    return text;
}

bool IsRunning(DWORD pid)
{
    HandleGuard process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process.Get()) {
        // Access denied means it exists; anything else means it is gone.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD exitCode = 0;
    // A failed GetExitCodeProcess counts as not running.
    return GetExitCodeProcess(process.Get(), &exitCode) && exitCode == STILL_ACTIVE;
}

} // namespace

bool WindowsProcessService::IsProcessAlive(const QString& processName) const
{
    if (processName.isEmpty()) {
        return false;
    }
    HandleGuard snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.Get() == INVALID_HANDLE_VALUE) {
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry)) {
        // szExeFile holds the file name, so "Notepad.exe" yields "Notepad", which matches
        // "notepad" because the comparison ignores case.
        const QString name = QFileInfo(QString::fromWCharArray(entry.szExeFile)).completeBaseName();
        if (name.compare(processName, Qt::CaseInsensitive) != 0) {
            continue;
        }
        found = true;
        // One match that no longer runs makes the answer false at once, whatever later entries
        // show.
        if (!IsRunning(entry.th32ProcessID)) {
            return false;
        }
    }
    return found;
}

std::int64_t WindowsProcessService::StartProcess(const QString& executablePath, const QString& arguments,
                                                 const QString& workingDirectory)
{
    const QString nativePath = QDir::toNativeSeparators(executablePath);
    // The executable is named explicitly (lpApplicationName), so the argument
    // text can never choose another program.
    std::wstring commandLine = QString(QLatin1Char('"') + nativePath + QLatin1Char('"')).toStdWString();
    if (!arguments.isEmpty()) {
        commandLine += L" " + arguments.toStdWString();
    }
    // CreateProcessW may write into its command line, so it gets a NUL-terminated writable copy.
    std::vector<wchar_t> mutableCommandLine(commandLine.begin(), commandLine.end());
    mutableCommandLine.push_back(L'\0');
    const std::wstring application = nativePath.toStdWString();
    const std::wstring directory = QDir::toNativeSeparators(workingDirectory).toStdWString();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), mutableCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &info)) {
        throw std::runtime_error(LastErrorText().toStdString());
    }
    // Closing both handles does not stop the child; only its pid is returned.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<std::int64_t>(info.dwProcessId);
}

std::unique_ptr<IProcessService> CreateProcessService()
{
    return std::make_unique<WindowsProcessService>();
}

#endif
