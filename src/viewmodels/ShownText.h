#pragma once

#include "protocol/DisplayText.h"

#include <QString>

// A text from outside as the screen shows it: at most max characters of it
// (a longer one ends in an ellipsis, and no surrogate pair is cut in two),
// with the characters that would break a line or reverse what follows
// written escaped (DisplayText). A text item lays out all of its text even
// when it shows only the start, so a 10,000 character team name costs
// milliseconds in every card unless it is cut here.
inline QString ShownText(const QString& text, qsizetype max)
{
    if (text.size() <= max) {
        return DisplayText(text);
    }
    qsizetype cut = max;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return DisplayText(text.left(cut)) + QStringLiteral("…");
}
