#include "protocol/BoundedExcerpt.h"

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

qsizetype Utf8Size(QStringView text)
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

} // namespace

QString BoundedExcerpt(QStringView text)
{
    if (text.size() <= kMaxExcerptChars) {
        return text.toString();
    }
    qsizetype kept = kMaxExcerptChars;
    if (text[kept - 1].isHighSurrogate()) {
        --kept;
    }
    return text.left(kept) + kEllipsis + QString::number(Utf8Size(text)) + QStringLiteral(" bytes)");
}

QString BoundedExcerpt(QByteArrayView utf8)
{
    const std::string_view bytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
    const std::size_t kept = KeptBytes(bytes);
    QString text = QString::fromUtf8(utf8.first(static_cast<qsizetype>(kept)));
    if (kept < bytes.size()) {
        text += kEllipsis + QString::number(utf8.size()) + QStringLiteral(" bytes)");
    }
    return text;
}

std::string BoundedExcerptUtf8(std::string_view utf8)
{
    const std::size_t kept = KeptBytes(utf8);
    std::string text(utf8.substr(0, kept));
    if (kept < utf8.size()) {
        text += "\xE2\x80\xA6 (" + std::to_string(utf8.size()) + " bytes)";
    }
    return text;
}
