#pragma once

#include <QString>
#include <cstdint>

// A process the console started; it is not watched afterwards.
struct StartedProcess
{
    std::int64_t ProcessId = 0;
    QString Path;
    bool operator==(const StartedProcess&) const = default;
};
