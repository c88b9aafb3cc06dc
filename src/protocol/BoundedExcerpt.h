#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// What a log line or an error text may quote of outside text (a peer's
// message, a token, a file's content): at most kMaxExcerptChars characters;
// a longer text is cut there and followed by "… (N bytes)", N being the
// UTF-8 size of the whole text. Only the kept part is copied or decoded.
inline constexpr qsizetype kMaxExcerptChars = 4096;

// UTF-16 text; a surrogate pair is never split.
QString BoundedExcerpt(QStringView text);
// UTF-8 bytes, decoded as far as they are kept; a sequence is never split.
QString BoundedExcerpt(QByteArrayView utf8);
// UTF-8 bytes, kept as UTF-8, for error texts built as std::string.
std::string BoundedExcerptUtf8(std::string_view utf8);
