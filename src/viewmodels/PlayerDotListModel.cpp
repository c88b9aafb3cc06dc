#include "viewmodels/PlayerDotListModel.h"

#include <limits>

namespace {

QList<int> RolesOf(unsigned changes)
{
    QList<int> roles;
    if (changes & PlayerDotViewModel::PositionChange) {
        roles << PlayerDotListModel::LabelCanvasXRole << PlayerDotListModel::LabelCanvasYRole;
    }
    if (changes & PlayerDotViewModel::CoordinateTextChange) {
        roles << PlayerDotListModel::CoordinateTextRole;
    }
    if (changes & PlayerDotViewModel::NameChange) {
        roles << PlayerDotListModel::PlayerNameRole;
    }
    if (changes & PlayerDotViewModel::PresenceChange) {
        roles << PlayerDotListModel::HasPositionRole << PlayerDotListModel::OnScreenRole;
    }
    if (changes & PlayerDotViewModel::EdgeChange) {
        roles << PlayerDotListModel::EdgeXRole << PlayerDotListModel::EdgeYRole
              << PlayerDotListModel::EdgeAngleRole;
    }
    return roles;
}

} // namespace

QVariant PlayerDotListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    const PlayerDotViewModel* dot = Dot(index.row());
    switch (role) {
    case PlayerIdRole:
        return dot->PlayerId();
    case PlayerNameRole:
        return dot->PlayerName();
    case LabelCanvasXRole:
        return dot->LabelCanvasX();
    case LabelCanvasYRole:
        return dot->LabelCanvasY();
    case CoordinateTextRole:
        return dot->CoordinateText();
    case HasPositionRole:
        return dot->HasPosition();
    case OnScreenRole:
        return dot->IsOnScreen();
    case EdgeXRole:
        return dot->Edge().At.x();
    case EdgeYRole:
        return dot->Edge().At.y();
    case EdgeAngleRole:
        return dot->Edge().AngleDegrees;
    default:
        return ViewModelListModel::data(index, role);
    }
}

QHash<int, QByteArray> PlayerDotListModel::roleNames() const
{
    QHash<int, QByteArray> names = ViewModelListModel::roleNames();
    names.insert(PlayerIdRole, QByteArrayLiteral("playerId"));
    names.insert(PlayerNameRole, QByteArrayLiteral("playerName"));
    names.insert(LabelCanvasXRole, QByteArrayLiteral("labelCanvasX"));
    names.insert(LabelCanvasYRole, QByteArrayLiteral("labelCanvasY"));
    names.insert(CoordinateTextRole, QByteArrayLiteral("coordinateText"));
    names.insert(HasPositionRole, QByteArrayLiteral("hasPosition"));
    names.insert(OnScreenRole, QByteArrayLiteral("onScreen"));
    names.insert(EdgeXRole, QByteArrayLiteral("edgeX"));
    names.insert(EdgeYRole, QByteArrayLiteral("edgeY"));
    names.insert(EdgeAngleRole, QByteArrayLiteral("edgeAngle"));
    return names;
}

void PlayerDotListModel::NotifyChangedRows()
{
    int first = std::numeric_limits<int>::max();
    int last = -1;
    unsigned changes = PlayerDotViewModel::NoChange;
    for (int row = 0; row < Count(); ++row) {
        if (const unsigned rowChanges = Dot(row)->TakeChanges()) {
            first = std::min(first, row);
            last = row;
            changes |= rowChanges;
        }
    }
    if (last >= 0) {
        Q_EMIT dataChanged(index(first), index(last), RolesOf(changes));
    }
}
