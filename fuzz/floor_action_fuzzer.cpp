// A floor tablet's request body: any bytes either read as one of the three
// actions or refused; what is read writes back and reads again the same.
#include "FuzzInput.h"
#include "protocol/FloorViewActionCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<FloorViewAction> action = FloorViewActionCodec::Decode(FuzzBytes(data, size));
    if (!action) {
        return 0;
    }
    if (action->Target.isEmpty() || action->Target.size() > FloorViewActionCodec::kMaxTargetChars) {
        std::abort();
    }
    const std::optional<FloorViewAction> again =
        FloorViewActionCodec::Decode(FloorViewActionCodec::Encode(*action));
    if (!again || !(*again == *action)) {
        std::abort();
    }
    return 0;
}
