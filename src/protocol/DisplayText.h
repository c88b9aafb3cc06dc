#pragma once

#include <QString>
#include <QStringView>

// Text from outside (a headset's serial number, a bridge's team name, a file's
// content) may carry characters that, shown as they are, start a new line,
// move the terminal's cursor or reverse the order of what follows: C0
// controls, DEL, C1 controls, the line and paragraph separators, the
// bidirectional marks (U+061C, U+200E, U+200F), embeddings, overrides and
// isolates (U+202A to U+202E, U+2066 to U+2069). Wherever such text is shown, in a log line or on screen,
// these characters are written escaped instead: "\t", "\n" and "\r", "\xHH" up to U+00FF ("\x1B", "\x7F",
// "\x85") and "\uHHHH" above ("\u202E"). A backslash stays as it is: it cannot break a line, and paths keep
// their look.
namespace DisplayEscape {

bool IsEscaped(char16_t c);
// Characters the escape of c takes (1 for a character kept as it is).
qsizetype EscapedSize(char16_t c);
// Appends c, escaped when IsEscaped(c).
void Append(QString& out, char16_t c);

} // namespace DisplayEscape

// The one way outside text (a team, player or headset name, a stage, a
// content name) reaches the screen: every escaped character written as its
// escape; the text itself (shared, not copied) when it holds none. What was
// escaped once is shown unchanged by a second pass (escapes are plain ASCII
// and the backslash stays), so a text read back from a file written with
// CsvText::Cell shows the same. Not bounded: texts that may be long are
// bounded where they are shown, with the overload below.
QString DisplayText(const QString& text);

// DisplayText of at most maxChars characters of text: a longer one is cut
// (never between the halves of a surrogate pair) and ends in an ellipsis.
// A text item lays out all of its text even when it shows only the start,
// so a 10,000 character team name costs milliseconds in every card unless
// it is cut.
QString DisplayText(const QString& text, qsizetype maxChars);
