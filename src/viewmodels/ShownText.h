#pragma once

#include "protocol/DisplayText.h"

#include <QString>

// A text from outside as the screen shows it: DisplayText, cut to max
// characters. Kept for the view models that name it so.
inline QString ShownText(const QString& text, qsizetype max)
{
    return DisplayText(text, max);
}
