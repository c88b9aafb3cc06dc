#pragma once

#include "floorview/FloorViewState.h"

#include <QByteArray>

// The state as one JSON message for the page. Every outside text (names,
// serials, messages) is a JSON string the page sets as text, never as markup.
namespace FloorViewPageJson {

QByteArray Encode(const FloorViewState& state);

} // namespace FloorViewPageJson
