// Headset traffic as the server reads it: bytes cut into CR LF lines, each
// line decoded as a request, a state report or an answer; what the console
// logs of a line reaches the log only as bounded, escaped text.
#include "FuzzInput.h"
#include "LogQuote.h"
#include "protocol/HmdLineCutter.h"
#include "protocol/HmdMessageCodec.h"
#include "protocol/JsonReading.h"

#include <QString>
#include <vector>

namespace {

constexpr qsizetype kMaxLineBytes = 64 * 1024;

void DecodeLine(const QByteArray& line)
{
    const QByteArray utf8 = QByteArrayView(line).isValidUtf8() ? line : QString::fromUtf8(line).toUtf8();
    try {
        const JsonReading::Json root = JsonReading::Parse(utf8);
        if (root.is_null()) {
            return;
        }
        JsonReading::RequireObject(root, "$");
        if (const JsonReading::Json* request = JsonReading::Find(root, "request");
            request && !request->is_null()) {
            const RPCRequest decoded =
                HmdMessageCodec::ReadRequest(root, [] { return QStringLiteral("fuzz"); });
            if (decoded.request &&
                decoded.request->function == QLatin1String(HmdMessageCodec::kDeviceStatusFunction)) {
                HmdMessageCodec::ReadStateReport(root);
            }
            HmdMessageCodec::Encode(
                HmdMessageCodec::MakeAcknowledgement(decoded.request ? decoded.request->uuid : std::nullopt));
            return;
        }
        if (const JsonReading::Json* response = JsonReading::Find(root, "response");
            response && !response->is_null()) {
            // Every answer is logged, quoted.
            LogQuote::Quote(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
            HmdMessageCodec::ReadResponse(root);
        }
    } catch (const std::exception& e) {
        // A line the console cannot read is logged, quoted, and dropped.
        LogQuote::Quote(std::string_view(e.what()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HmdLineCutter cutter(kMaxLineBytes);
    std::vector<QByteArray> lines;
    ForEachRead(data, size, [&](const std::uint8_t* read, std::size_t length) {
        lines.clear();
        cutter.Append(QByteArrayView(reinterpret_cast<const char*>(read), static_cast<qsizetype>(length)),
                      lines);
        for (const QByteArray& line : lines) {
            DecodeLine(line);
        }
    });
    return 0;
}
