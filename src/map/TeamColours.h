#pragma once

#include <QStringView>

// Which of a palette's colours a team's players are drawn in: the same for
// a team id in every run and on every machine (a hash of the id's
// characters, not Qt's seeded one), so an operator learns a group's colour.
// Neighbouring ids ("A6", "A7") are spread over the palette.
namespace TeamColours {

int IndexOf(QStringView teamId, int paletteSize);

} // namespace TeamColours
