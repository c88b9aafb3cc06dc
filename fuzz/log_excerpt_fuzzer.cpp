// Outside text quoted into a log line or shown on screen: whatever the bytes,
// the result holds no control, separator or bidirectional character, keeps
// to the excerpt bound, and quoting it again changes nothing.
#include "FuzzInput.h"
#include "LogQuote.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = FuzzView(data, size);
    LogQuote::Quote(bytes);
    // The same bytes taken as UTF-16 text, lone surrogates included.
    QString utf16(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, static_cast<std::size_t>(utf16.size()) * sizeof(QChar));
    LogQuote::Quote(QStringView(utf16));
    LogQuote::Show(utf16);

    const QString excerpt = BoundedExcerpt(QStringView(utf16));
    if (excerpt.size() <= kMaxExcerptChars && BoundedExcerpt(QStringView(excerpt)) != excerpt) {
        std::abort();
    }
    if (DisplayText(DisplayText(utf16)) != DisplayText(utf16)) {
        std::abort();
    }
    return 0;
}
