/*
 * Reads the process's CPU time and working set from Windows; a figure whose call fails keeps its
 * default.
 */
#include "platform/ProcessFigures.h"

// psapi.h needs the types windows.h declares first.
#include <windows.h>

#include <psapi.h>

ProcessFigures ReadProcessFigures()
{
    ProcessFigures figures;
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        // Joins the two 32-bit halves; kernel plus user ticks of 15000000 make 1.5 seconds.
        const auto ticks = [](const FILETIME& time) {
            return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
        };
        // FILETIME counts 100-ns intervals.
        figures.CpuSeconds = static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
    }
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory))) {
        // The working set is the memory physically held by the process.
        figures.ResidentBytes = static_cast<double>(memory.WorkingSetSize);
    }
    return figures;
}
