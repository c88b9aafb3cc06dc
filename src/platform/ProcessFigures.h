#pragma once

#include <optional>

// What the console's own process costs, for the venue's monitoring.
struct ProcessFigures
{
    // CPU time spent, user and system, in seconds.
    std::optional<double> CpuSeconds;
    std::optional<double> ResidentBytes;
};

ProcessFigures ReadProcessFigures();
