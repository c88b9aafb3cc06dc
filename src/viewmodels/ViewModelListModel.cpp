/*
 * Backs QML repeaters with a flat list of QObject rows: each change sits between the matching
 * begin and end insert or remove calls and is followed by CountChanged, and removed rows are
 * deleted only after the view has been told they are gone.
 */
#include "viewmodels/ViewModelListModel.h"

int ViewModelListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : Count();
}

QVariant ViewModelListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count() || role != ItemRole) {
        return {};
    }
    return QVariant::fromValue<QObject*>(m_items.at(index.row()));
}

QHash<int, QByteArray> ViewModelListModel::roleNames() const
{
    return {{ItemRole, QByteArrayLiteral("item")}};
}

QObject* ViewModelListModel::item(int index) const
{
    return index >= 0 && index < Count() ? m_items.at(index) : nullptr;
}

void ViewModelListModel::Append(QObject* item)
{
    Insert(Count(), item);
}

void ViewModelListModel::Insert(int index, QObject* item)
{
    // Reparenting to the list makes it the owner, whatever parent the item had.
    item->setParent(this);
    beginInsertRows(QModelIndex(), index, index);
    m_items.insert(index, item);
    endInsertRows();
    Q_EMIT CountChanged();
}

void ViewModelListModel::AppendAll(const QList<QObject*>& items)
{
    if (items.isEmpty()) {
        return;
    }
    for (QObject* item : items) {
        item->setParent(this);
    }
    // The new rows run from the old count to one before the new: three rows plus two new give rows
    // 3 to 4.
    beginInsertRows(QModelIndex(), Count(), Count() + static_cast<int>(items.size()) - 1);
    m_items.append(items);
    endInsertRows();
    Q_EMIT CountChanged();
}

void ViewModelListModel::RemoveRange(int first, int count)
{
    if (count <= 0) {
        return;
    }
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    // Copied before removal, as the objects are deleted only once the view has let go of them.
    const QList<QObject*> removed = m_items.mid(first, count);
    m_items.remove(first, count);
    endRemoveRows();
    for (QObject* item : removed) {
        item->deleteLater();
    }
    Q_EMIT CountChanged();
}

void ViewModelListModel::RemoveAt(int index)
{
    beginRemoveRows(QModelIndex(), index, index);
    QObject* item = m_items.takeAt(index);
    endRemoveRows();
    item->deleteLater();
    Q_EMIT CountChanged();
}

void ViewModelListModel::Clear()
{
    if (m_items.isEmpty()) {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, Count() - 1);
    const QList<QObject*> removed = std::exchange(m_items, {});
    endRemoveRows();
    for (QObject* item : removed) {
        item->deleteLater();
    }
    Q_EMIT CountChanged();
}
