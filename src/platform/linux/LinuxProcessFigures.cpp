/*
 * Reads the process's used CPU time and resident memory from the kernel; a figure whose source
 * cannot be read keeps its default value.
 */
#include "platform/ProcessFigures.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

ProcessFigures ReadProcessFigures()
{
    ProcessFigures figures;
    timespec cpu{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0) {
        figures.CpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
    }
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long size = 0;
        unsigned long resident = 0;
        // statm counts in pages and its second field is the resident set, so 1000 pages of 4096
        // bytes give 4096000 bytes.
        if (std::fscanf(statm, "%lu %lu", &size, &resident) == 2) {
            figures.ResidentBytes =
                static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
        }
        std::fclose(statm);
    }
    return figures;
}
