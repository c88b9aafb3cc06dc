// The content server list file: any bytes either read or refused, never a crash.
#include "FuzzInput.h"
#include "protocol/JsonReading.h"
#include "protocol/ServerLauncherConfigCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        ServerLauncherConfigCodec::Decode(FuzzBytes(data, size));
    } catch (const JsonReading::JsonReadError&) {
        // Refused: the caller logs it. Any other exception is a fault.
    }
    return 0;
}
