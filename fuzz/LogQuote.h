#pragma once

#include "protocol/BoundedExcerpt.h"
#include "protocol/DisplayText.h"

#include <QString>
#include <cstdlib>
#include <string_view>

// What the console does with a reader's texts and errors before they reach a
// log line or the screen, with what must hold of the result: no character
// that starts a line, moves the terminal's cursor or reverses the text, and
// no more than the excerpt bound (counted in code points for UTF-8 input, so
// up to two UTF-16 units each) and its cut mark. A breach aborts the fuzzer.
namespace LogQuote {

inline constexpr qsizetype kMarkChars = 40; // "… (N bytes)"

inline void Check(const QString& shown, qsizetype limit)
{
    if (shown.size() > limit) {
        std::abort();
    }
    for (const QChar c : shown) {
        if (DisplayEscape::IsEscaped(c.unicode())) {
            std::abort();
        }
    }
}

inline void Quote(QStringView text)
{
    Check(BoundedExcerpt(text), kMaxExcerptChars + kMarkChars);
}

inline void Quote(std::string_view utf8)
{
    Check(BoundedExcerpt(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size()))),
          2 * kMaxExcerptChars + kMarkChars);
}

inline void Show(const QString& text)
{
    Check(DisplayText(text), 6 * text.size());
}

} // namespace LogQuote
