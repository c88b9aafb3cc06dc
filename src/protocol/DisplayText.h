#pragma once

#include <QString>
#include <QStringView>

// Text from outside (a headset's serial number, a bridge's team name, a file's
// content) may carry characters that, shown as they are, start a new line,
// move the terminal's cursor or reverse the order of what follows: C0
// controls, DEL, C1 controls, the line and paragraph separators and the
// bidirectional embeddings, overrides and isolates (U+202A to U+202E, U+2066
// to U+2069). Wherever such text is shown, in a log line or on screen, these
// characters are written escaped instead: "\t", "\n" and "\r", "\xHH" up to
// U+00FF ("\x1B", "\x7F", "\x85") and "\uHHHH" above ("\u202E"). A backslash
// stays as it is: it cannot break a line, and paths keep their look.
namespace DisplayEscape {

bool IsEscaped(char16_t c);
// Characters the escape of c takes (1 for a character kept as it is).
qsizetype EscapedSize(char16_t c);
// Appends c, escaped when IsEscaped(c).
void Append(QString& out, char16_t c);

} // namespace DisplayEscape

// The text with every escaped character written as its escape; the text
// itself (shared, not copied) when it holds none. Not bounded: texts that
// may be long are bounded where they are shown.
QString DisplayText(const QString& text);
