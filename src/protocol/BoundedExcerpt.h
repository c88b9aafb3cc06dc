#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// What a log line or an error text may quote of outside or configured text
// (a peer's message, a token, a file's content, a settings value): the text
// with its control and bidirectional characters escaped as DisplayText
// escapes them, so no quoted text can start a line of its own, and at most
// kMaxExcerptChars characters of that; a longer text is cut there and
// followed by "… (N bytes)", N being the UTF-8 size of the whole text. Only
// the kept part is copied or decoded, and an escape is never cut.
inline constexpr qsizetype kMaxExcerptChars = 4096;

// UTF-16 text, counted in UTF-16 units; a surrogate pair is never split.
QString BoundedExcerpt(QStringView text);
// UTF-8 bytes, counted in code points and decoded as far as they are kept
// (bytes that are not UTF-8 become U+FFFD); a sequence is never split.
QString BoundedExcerpt(QByteArrayView utf8);
// UTF-8 bytes, as BoundedExcerpt(QByteArrayView), for error texts built as
// std::string.
std::string BoundedExcerptUtf8(std::string_view utf8);

// Bytes the text takes in UTF-8, counted without converting it.
qsizetype Utf8SizeOf(QStringView text);
// The mark after a cut: "… (N bytes)".
QString CutMark(qsizetype wholeUtf8Size);
