#include "protocol/BoundedExcerpt.h"

#include "protocol/DisplayText.h"

#include <algorithm>

namespace {

const QString kEllipsis = QStringLiteral("\u2026 (");

// Bytes of the first kMaxExcerptChars code points of UTF-8 text, or the
// whole size when it holds no more than that.
std::size_t KeptBytes(std::string_view utf8)
{
    qsizetype chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80;
        if (!continuation && chars++ == kMaxExcerptChars) {
            return i;
        }
    }
    return utf8.size();
}

enum class PairCounts : bool
{
    Twice, // UTF-16 units
    Once   // code points
};

// Appends the escaped text to out while it fits in kMaxExcerptChars
// characters (a surrogate pair counted as pairCounts says); returns whether
// all of it fitted.
bool AppendEscaped(QString& out, QStringView text, PairCounts pairCounts)
{
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        const qsizetype cost =
            pair ? (pairCounts == PairCounts::Twice ? 2 : 1) : DisplayEscape::EscapedSize(c);
        if (used + cost > kMaxExcerptChars) {
            return false;
        }
        used += cost;
        if (pair) {
            out += QChar(c);
            out += text[++i];
        } else {
            DisplayEscape::Append(out, c);
        }
    }
    return true;
}

} // namespace

QString BoundedExcerpt(QStringView text)
{
    // Every character costs at least one of the excerpt, so one more than fits
    // is all that is ever looked at.
    const QStringView looked = text.first(std::min(text.size(), kMaxExcerptChars + 1));
    QString excerpt;
    excerpt.reserve(looked.size());
    if (!AppendEscaped(excerpt, looked, PairCounts::Twice)) {
        excerpt += CutMark(Utf8SizeOf(text));
    }
    return excerpt;
}

QString BoundedExcerpt(QByteArrayView utf8)
{
    const std::string_view bytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
    const std::size_t kept = KeptBytes(bytes);
    const QString text = QString::fromUtf8(utf8.first(static_cast<qsizetype>(kept)));
    QString excerpt;
    excerpt.reserve(text.size());
    if (!AppendEscaped(excerpt, text, PairCounts::Once) || kept < bytes.size()) {
        excerpt += CutMark(utf8.size());
    }
    return excerpt;
}

qsizetype Utf8SizeOf(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

QString CutMark(qsizetype wholeUtf8Size)
{
    return kEllipsis + QString::number(wholeUtf8Size) + QStringLiteral(" bytes)");
}

std::string BoundedExcerptUtf8(std::string_view utf8)
{
    return BoundedExcerpt(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size()))).toStdString();
}
