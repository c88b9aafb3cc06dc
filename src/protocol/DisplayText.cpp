/*
 * Escapes characters that could break a line, move a cursor or reverse text. IsEscaped picks the
 * characters; EscapedSize and Append agree on each escape's length, so DisplayText measures the
 * exact result in one pass and fills it in a second. The bounded overload cuts the raw text first,
 * then escapes it.
 */
#include "protocol/DisplayText.h"

#include <algorithm>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

bool DisplayEscape::IsEscaped(char16_t c)
{
    // Surrogate halves fall outside every range, so characters beyond U+FFFF pass through as
    // intact pairs.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

qsizetype DisplayEscape::EscapedSize(char16_t c)
{
    if (!IsEscaped(c)) {
        return 1;
    }
    if (c == u'\t' || c == u'\n' || c == u'\r') {
        return 2;
    }
    return c <= 0xFF ? 4 : 6;
}

void DisplayEscape::Append(QString& out, char16_t c)
{
    if (!IsEscaped(c)) {
        out += QChar(c);
        return;
    }
    out += QLatin1Char('\\');
    switch (c) {
    case u'\t':
        out += QLatin1Char('t');
        return;
    case u'\n':
        out += QLatin1Char('n');
        return;
    case u'\r':
        out += QLatin1Char('r');
        return;
    default:
        break;
    }
    if (c <= 0xFF) {
        out += QLatin1Char('x');
    } else {
        out += QLatin1Char('u');
        out += QLatin1Char(kHexDigits[(c >> 12) & 0xF]);
        out += QLatin1Char(kHexDigits[(c >> 8) & 0xF]);
    }
    out += QLatin1Char(kHexDigits[(c >> 4) & 0xF]);
    out += QLatin1Char(kHexDigits[c & 0xF]);
}

QString DisplayText(const QString& text)
{
    const auto first = std::find_if(text.cbegin(), text.cend(),
                                    [](QChar c) { return DisplayEscape::IsEscaped(c.unicode()); });
    if (first == text.cend()) {
        return text;
    }
    // Everything before the first escaped character is copied as it is; only the rest is measured
    // and escaped.
    const qsizetype clean = first - text.cbegin();
    qsizetype size = clean;
    for (qsizetype i = clean; i < text.size(); ++i) {
        size += DisplayEscape::EscapedSize(text[i].unicode());
    }
    QString escaped;
    escaped.reserve(size);
    escaped += QStringView(text).first(clean);
    for (qsizetype i = clean; i < text.size(); ++i) {
        DisplayEscape::Append(escaped, text[i].unicode());
    }
    return escaped;
}

QString DisplayText(const QString& text, qsizetype maxChars)
{
    if (text.size() <= maxChars) {
        return DisplayText(text);
    }
    qsizetype cut = maxChars;
    // maxChars counts characters before escaping, so escapes and the ellipsis can make the result
    // longer. If maxChars is 5 and character 5 is a high surrogate, only 4 are kept.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return DisplayText(text.left(cut)) + QStringLiteral("…");
}
