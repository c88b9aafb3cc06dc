// A day's session history file: any bytes are read or skipped line by line,
// never a crash; and every row that was read is written and read back whole.
#include "FuzzInput.h"
#include "protocol/TeamSessionCsvCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TeamSessionCsvCodec::DecodedDay day = TeamSessionCsvCodec::Decode(FuzzBytes(data, size));
    const TeamSessionCsvCodec::DecodedDay again =
        TeamSessionCsvCodec::Decode(TeamSessionCsvCodec::EncodeFile(day.Rows));
    if (again.SkippedCount != 0 || again.HeaderMissing || again.Rows.size() != day.Rows.size()) {
        std::abort();
    }
    return 0;
}
