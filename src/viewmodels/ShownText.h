#pragma once

#include <QString>

// At most max characters of a text from outside, for the screen: a longer
// one ends in an ellipsis, and no surrogate pair is cut in two. A text item
// lays out all of its text even when it shows only the start, so a 10,000
// character team name costs milliseconds in every card unless it is cut here.
inline QString ShownText(const QString& text, qsizetype max)
{
    if (text.size() <= max) {
        return text;
    }
    qsizetype cut = max;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + QStringLiteral("…");
}
