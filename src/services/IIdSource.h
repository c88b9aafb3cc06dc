#pragma once

#include <QString>
#include <cstdint>

// The identifiers the launch flows put into requests and launch parameters.
// The console uses the process-wide generator; tests pass fixed sequences.
class IIdSource
{
public:
    virtual ~IIdSource() = default;
    // Lower-case hexadecimal text: the "uuid" of a headset request.
    virtual QString NextStringId() = 0;
    // A 64-bit time-ordered identifier: player ids, the test start's team id.
    virtual std::int64_t NextId() = 0;
    // Tenths of a millisecond since local midnight: room and content ids.
    virtual std::int64_t NextIntId() = 0;
};
