#include "viewmodels/PlayerDotViewModel.h"

#include "viewmodels/MapTextFormat.h"

PlayerDotViewModel::PlayerDotViewModel(QDateTime created, QObject* parent)
    : ObservableObject(parent), m_lastUpdate(std::move(created))
{
}

QString PlayerDotViewModel::CoordinateText() const
{
    return QStringLiteral("X ") + MapTextFormat::OneDecimal(m_worldX) + QStringLiteral("  Z ") +
           MapTextFormat::OneDecimal(m_worldZ) + QStringLiteral("m");
}
