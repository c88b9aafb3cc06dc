/*
 * Setters for a player's world position and edge pointer that emit each signal only on a real
 * change and record, in m_changes, which groups of list roles moved, so the map can pass them on
 * through TakeChanges.
 */
#include "viewmodels/PlayerDotViewModel.h"

#include "viewmodels/MapTextFormat.h"

#include <cmath>
#include <cstring>

namespace {

// Equal, or the same bits: a NaN kept from one snapshot to the next is no change.
bool Same(float a, float b)
{
    // The memcmp catches a NaN stored again with the same bits, which == never finds equal; 0 and
    // -0 still compare equal through ==.
    return a == b || std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether two rounded values show the same text: every NaN shows "nan".
bool SameText(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

QString CoordinateTextOf(float x, float z)
{
    return QStringLiteral("X ") + MapTextFormat::OneDecimal(x) + QStringLiteral("  Z ") +
           MapTextFormat::OneDecimal(z) + QStringLiteral("m");
}

} // namespace

PlayerDotViewModel::PlayerDotViewModel(QDateTime created, QObject* parent)
    : ObservableObject(parent), m_lastUpdate(std::move(created))
{
}

QString PlayerDotViewModel::CoordinateText() const
{
    return CoordinateTextOf(m_worldX, m_worldZ);
}

void PlayerDotViewModel::SetWorld(float x, float z)
{
    const bool xChanged = !Same(m_worldX, x);
    const bool zChanged = !Same(m_worldZ, z);
    if (!xChanged && !zChanged) {
        return;
    }
    // Both values are stored before any signal, so a handler reading WorldX during WorldZChanged
    // already sees the new pair.
    m_worldX = x;
    m_worldZ = z;
    if (xChanged) {
        Q_EMIT WorldXChanged();
    }
    if (zChanged) {
        Q_EMIT WorldZChanged();
    }
    // The text flag rests on the rounded values, not the floats: a move that leaves both rounded
    // values as they were emits no text signal and sets no text bit.
    const double shownX = MapTextFormat::RoundToTenths(x);
    const double shownZ = MapTextFormat::RoundToTenths(z);
    if (!SameText(shownX, m_shownX) || !SameText(shownZ, m_shownZ)) {
        m_shownX = shownX;
        m_shownZ = shownZ;
        m_changes |= CoordinateTextChange;
        Q_EMIT CoordinateTextChanged();
    }
    // An infinite or NaN value on either axis takes the dot off the map; a flip either way counts
    // as a presence change.
    const bool hasPosition = std::isfinite(x) && std::isfinite(z);
    if (hasPosition != m_hasPosition) {
        m_hasPosition = hasPosition;
        m_changes |= PresenceChange;
        Q_EMIT HasPositionChanged();
    }
}

void PlayerDotViewModel::SetEdge(const EdgePointer& value)
{
    if (value == m_edge) {
        return;
    }
    // Inside turning on or off also changes IsOnScreen, hence the presence bit beside the edge
    // bit.
    if (value.Inside != m_edge.Inside) {
        m_changes |= PresenceChange;
    }
    m_edge = value;
    m_changes |= EdgeChange;
    Q_EMIT EdgeChanged();
}
