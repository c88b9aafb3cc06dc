// A browser's request head, as the floor view reads it: arriving in reads
// of any size, it is read once complete or refused, never read past its
// limits, and whatever is read names a path of the console's own form.
#include "FuzzInput.h"
#include "protocol/HttpHeadReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HttpHeadReader reader;
    QByteArray received;
    HttpHeadReader::Result result;
    ForEachRead(data, size, [&](const std::uint8_t* chunk, std::size_t length) {
        if (result.State != HttpHeadReader::Status::Incomplete) {
            return;
        }
        received.append(reinterpret_cast<const char*>(chunk), static_cast<qsizetype>(length));
        result = reader.Feed(received);
    });
    // Read in one go, the same bytes give the same answer.
    const HttpHeadReader::Result whole = HttpHeadReader().Feed(received);
    if (whole.State != result.State || whole.HeadLength != result.HeadLength) {
        std::abort();
    }
    if (result.State == HttpHeadReader::Status::Complete) {
        const HttpRequestHead& head = result.Head;
        if (result.HeadLength > HttpHeadReader::kMaxHeadBytes || result.HeadLength > received.size() ||
            !head.Path.startsWith('/') || head.ContentLength < 0 ||
            head.ContentLength > HttpHeadReader::kMaxBodyBytes ||
            head.Headers.size() > HttpHeadReader::kMaxHeaders) {
            std::abort();
        }
        (void)head.Cookie("quvan_floor");
        (void)head.QueryValue("key");
    }
    return 0;
}
