#include "viewmodels/PlayerDotListModel.h"

namespace {

const QList<int> kMarkerRoles = {PlayerDotListModel::PlayerNameRole, PlayerDotListModel::LabelCanvasXRole,
                                 PlayerDotListModel::LabelCanvasYRole,
                                 PlayerDotListModel::CoordinateTextRole};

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
    return names;
}

void PlayerDotListModel::NotifyRowChanged(int index)
{
    const QModelIndex row = this->index(index);
    Q_EMIT dataChanged(row, row, kMarkerRoles);
}

void PlayerDotListModel::NotifyAllRowsChanged()
{
    if (Count() > 0) {
        Q_EMIT dataChanged(index(0), index(Count() - 1), kMarkerRoles);
    }
}
