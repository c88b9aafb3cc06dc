// A content's stage export file: any bytes either read or refused, never a
// crash; its names and its errors reach log lines and the screen only as
// bounded, escaped text.
#include "FuzzInput.h"
#include "LogQuote.h"
#include "protocol/ContentExportCodec.h"
#include "protocol/JsonReading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const std::optional<ContentExportData> decoded = ContentExportCodec::Decode(FuzzBytes(data, size));
        if (decoded) {
            LogQuote::Quote(QStringView(decoded->ContentName));
            for (const StageExportData& stage : decoded->StageList) {
                LogQuote::Show(stage.StageName);
                for (const StageAreaExportData& area : stage.AreaList) {
                    LogQuote::Show(area.AreaName);
                }
            }
        }
    } catch (const JsonReading::JsonReadError& e) {
        // Refused: the caller logs it. Any other exception is a fault.
        LogQuote::Quote(std::string_view(e.what()));
    }
    return 0;
}
