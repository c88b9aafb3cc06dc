// Headset traffic as the server reads it: bytes cut into CR LF lines with the
// server's own line cap, each line dispatched by the server's own reading,
// the acknowledgement the server would send written out, and what the
// console logs of a line quoted as the log quotes it.
#include "FuzzInput.h"
#include "LogQuote.h"
#include "protocol/HmdLineCutter.h"
#include "protocol/HmdLineDispatch.h"
#include "protocol/HmdMessageCodec.h"

#include <QString>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const HmdMessageCodec::UuidSource newUuid = [] { return QStringLiteral("fuzz"); };
    HmdLineCutter cutter;
    std::vector<QByteArray> lines;
    ForEachRead(data, size, [&](const std::uint8_t* read, std::size_t length) {
        lines.clear();
        cutter.Append(QByteArrayView(reinterpret_cast<const char*>(read), static_cast<qsizetype>(length)),
                      lines);
        for (const QByteArray& line : lines) {
            const HmdLineAction action = HmdLineDispatch::Dispatch(line, newUuid);
            if (action.acknowledgement) {
                HmdMessageCodec::Frame(HmdMessageCodec::Encode(*action.acknowledgement));
            }
            if (action.answerText) {
                LogQuote::Quote(std::string_view(action.answerText->constData(),
                                                 static_cast<std::size_t>(action.answerText->size())));
            }
            if (action.error) {
                LogQuote::Check(*action.error, 2 * kMaxExcerptChars + LogQuote::kMarkChars);
            }
        }
    });
    return 0;
}
