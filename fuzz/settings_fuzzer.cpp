// setting.json: any bytes either read or refused; what is read is written
// back and reads again to the same settings, so a save never changes them.
#include "FuzzInput.h"
#include "protocol/ContentControlSettingCodec.h"
#include "protocol/JsonReading.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<ContentControlSetting> read;
    try {
        read = ContentControlSettingCodec::Decode(FuzzBytes(data, size));
    } catch (const JsonReading::JsonReadError&) {
        return 0; // refused: the console reports a malformed setting.json
    }
    if (!read) {
        return 0;
    }
    const std::string written = ContentControlSettingCodec::Encode(*read);
    const std::optional<ContentControlSetting> again =
        ContentControlSettingCodec::Decode(QByteArray::fromStdString(written));
    if (!again || !(*again == *read)) {
        std::abort();
    }
    return 0;
}
