/*
 * Keeps taken corners in a grid of box-sized cells, keyed by cell coordinates. An offer compares
 * itself only with the corners in its own cell and the eight around it. That is enough because any
 * overlapping corner lies less than one box away on each axis.
 */
#include "map/LabelThinning.h"

#include <cmath>

namespace {

quint64 CellKey(qint64 x, qint64 y)
{
    // Each cell coordinate is cut to its low 32 bits and packed into one key. Offer still compares
    // the exact corner distances within each cell.
    return (static_cast<quint64>(static_cast<quint32>(x)) << 32) | static_cast<quint32>(y);
}

} // namespace

LabelThinning::LabelThinning(QSizeF box) : m_box(box) {}

bool LabelThinning::Take(QPointF topLeft)
{
    // A non-finite corner has no usable cell, so it is refused instead of stored.
    if (!std::isfinite(topLeft.x()) || !std::isfinite(topLeft.y())) {
        return false;
    }
    const auto cx = static_cast<qint64>(std::floor(topLeft.x() / m_box.width()));
    const auto cy = static_cast<qint64>(std::floor(topLeft.y() / m_box.height()));
    m_cells[CellKey(cx, cy)].append(topLeft);
    ++m_taken;
    return true;
}

bool LabelThinning::Offer(QPointF topLeft)
{
    if (!std::isfinite(topLeft.x()) || !std::isfinite(topLeft.y())) {
        return false;
    }
    const auto cx = static_cast<qint64>(std::floor(topLeft.x() / m_box.width()));
    const auto cy = static_cast<qint64>(std::floor(topLeft.y() / m_box.height()));
    for (qint64 x = cx - 1; x <= cx + 1; ++x) {
        for (qint64 y = cy - 1; y <= cy + 1; ++y) {
            const auto cell = m_cells.constFind(CellKey(x, y));
            if (cell == m_cells.cend()) {
                continue;
            }
            for (const QPointF& other : *cell) {
                // The comparison is strict: corners exactly one width or height apart do not
                // overlap, so labels may touch edge to edge.
                if (std::abs(other.x() - topLeft.x()) < m_box.width() &&
                    std::abs(other.y() - topLeft.y()) < m_box.height()) {
                    return false;
                }
            }
        }
    }
    m_cells[CellKey(cx, cy)].append(topLeft);
    ++m_taken;
    return true;
}
