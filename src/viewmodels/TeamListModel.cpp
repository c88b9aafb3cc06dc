/*
 * Serves the team cards to a view. Each row exposes its card as a QObject under the single role
 * "item". Rows are only appended or removed; cards change through their own properties.
 */
#include "viewmodels/TeamListModel.h"

int TeamListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant TeamListModel::data(const QModelIndex& index, int role) const
{
    // Any role other than ItemRole, and any row past the end, yields an empty QVariant.
    if (!index.isValid() || index.row() >= Count() || role != ItemRole) {
        return {};
    }
    return QVariant::fromValue<QObject*>(m_items.at(index.row()));
}

QHash<int, QByteArray> TeamListModel::roleNames() const
{
    return {{ItemRole, QByteArrayLiteral("item")}};
}

QObject* TeamListModel::item(int index) const
{
    return index >= 0 && index < Count() ? m_items.at(index) : nullptr;
}

int TeamListModel::IndexOf(const TeamItemViewModel* item) const
{
    return static_cast<int>(m_items.indexOf(const_cast<TeamItemViewModel*>(item)));
}

void TeamListModel::Append(TeamItemViewModel* item)
{
    // The model becomes the card's QObject parent before the row is published, so it owns every
    // card it lists.
    item->setParent(this);
    beginInsertRows(QModelIndex(), Count(), Count());
    m_items.append(item);
    endInsertRows();
    Q_EMIT CountChanged();
}

void TeamListModel::RemoveAt(int index)
{
    beginRemoveRows(QModelIndex(), index, index);
    TeamItemViewModel* item = m_items.takeAt(index);
    endRemoveRows();
    // deleteLater defers destruction to the event loop, so the card stays a valid object for code
    // still running in the current event.
    item->deleteLater();
    Q_EMIT CountChanged();
}
