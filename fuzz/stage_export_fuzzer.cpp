// A content's stage export file: any bytes either read or refused, never a crash.
#include "FuzzInput.h"
#include "protocol/ContentExportCodec.h"
#include "protocol/JsonReading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        ContentExportCodec::Decode(FuzzBytes(data, size));
    } catch (const JsonReading::JsonReadError&) {
        // Refused: the caller logs it. Any other exception is a fault.
    }
    return 0;
}
