// A venue map file (.map): any bytes either read or refused, never a crash;
// its errors reach the log only as bounded, escaped text.
#include "FuzzInput.h"
#include "LogQuote.h"
#include "protocol/JsonReading.h"
#include "protocol/MapFileCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const std::optional<MapFileData> map = MapFileCodec::Decode(FuzzBytes(data, size));
        if (map) {
            LogQuote::Quote(QStringView(map->venue));
            LogQuote::Quote(QStringView(map->room));
        }
    } catch (const JsonReading::JsonReadError& e) {
        // Refused: the caller logs it. Any other exception is a fault.
        LogQuote::Quote(std::string_view(e.what()));
    }
    return 0;
}
