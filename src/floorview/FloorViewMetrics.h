#pragma once

#include "floorview/FloorViewState.h"
#include "platform/ProcessFigures.h"

#include <QByteArray>

// The console's figures for Prometheus, from the latest state.
namespace FloorViewMetrics {

QByteArray Encode(const FloorViewState& state, const ProcessFigures& process);

} // namespace FloorViewMetrics
