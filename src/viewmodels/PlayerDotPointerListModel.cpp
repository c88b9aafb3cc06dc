/*
 * Mirrors the player list row for row. Its row count, data and role names are read from the list
 * it follows, and that list's insertions, removals and resets are replayed from its signals. The
 * only data notices it emits itself are the ranges of pointer roles that the player list hands it.
 */
#include "viewmodels/PlayerDotPointerListModel.h"

#include "viewmodels/PlayerDotListModel.h"

PlayerDotPointerListModel::PlayerDotPointerListModel(QObject* parent) : QAbstractListModel(parent) {}

void PlayerDotPointerListModel::Follow(PlayerDotListModel* rows)
{
    // Until Follow is called, this list has no rows and no roles.
    m_rows = rows;
    // The players' list inserts and removes its rows one range at a time
    // and never resets or moves them.
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
}

void PlayerDotPointerListModel::AnnounceChanged(int first, int last, const QList<int>& roles)
{
    // first and last are rows of the player list, and those match this list's rows one to one.
    Q_EMIT dataChanged(index(first), index(last), roles);
}

int PlayerDotPointerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_rows == nullptr ? 0 : m_rows->rowCount();
}

QVariant PlayerDotPointerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || m_rows == nullptr) {
        return {};
    }
    // Reads the same row from the player list, whose data switch answers the pointer roles and the
    // other roles alike.
    return m_rows->data(m_rows->index(index.row()), role);
}

QHash<int, QByteArray> PlayerDotPointerListModel::roleNames() const
{
    return m_rows == nullptr ? QHash<int, QByteArray>() : m_rows->roleNames();
}
