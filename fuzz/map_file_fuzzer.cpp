// A venue map file (.map): any bytes either read or refused, never a crash.
#include "FuzzInput.h"
#include "protocol/JsonReading.h"
#include "protocol/MapFileCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        MapFileCodec::Decode(FuzzBytes(data, size));
    } catch (const JsonReading::JsonReadError&) {
        // Refused: the caller logs it. Any other exception is a fault.
    }
    return 0;
}
