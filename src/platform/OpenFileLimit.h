#pragma once

#include <QString>
#include <cstdint>

// Every connected headset holds a socket, and on Linux sockets count against
// the process's soft limit of open files, often 1,024: beyond it the headset
// server could accept no more headsets. The hard limit is what the system
// lets the console raise it to.
struct OpenFileLimit
{
    std::uint64_t Before = 0; // soft limit found; 0 where the system has none
    std::uint64_t After = 0;  // soft limit in force afterwards
    QString Error;            // why it could not be raised; empty otherwise
};

// Raises the process's soft limit of open files to its hard limit, before
// the first socket opens. Does nothing where the system has no such limit.
OpenFileLimit RaiseOpenFileLimit();
