/*
 * Exposes the list's owned rows to views through one role, "item", which hands each row to QML as
 * a QObject. Append and RemoveAt wrap each change in Qt's insert or remove notifications and then
 * announce the new count.
 */
#include "viewmodels/DeviceListModel.h"

int DeviceListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: any valid parent index has no children.
    return parent.isValid() ? 0 : Count();
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count() || role != ItemRole) {
        return {};
    }
    return QVariant::fromValue<QObject*>(m_items.at(index.row()));
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {{ItemRole, QByteArrayLiteral("item")}};
}

QObject* DeviceListModel::item(int index) const
{
    return index >= 0 && index < Count() ? m_items.at(index) : nullptr;
}

int DeviceListModel::IndexOf(const DeviceItemViewModel* item) const
{
    return static_cast<int>(m_items.indexOf(const_cast<DeviceItemViewModel*>(item)));
}

void DeviceListModel::Append(DeviceItemViewModel* item)
{
    // The list becomes the row's parent and so owns it.
    item->setParent(this);
    beginInsertRows(QModelIndex(), Count(), Count());
    m_items.append(item);
    endInsertRows();
    Q_EMIT CountChanged();
}

void DeviceListModel::RemoveAt(int index)
{
    // The index must be in range, since it is not checked here. The remove notification fires
    // while the row is still in the list, so listeners can read it.
    beginRemoveRows(QModelIndex(), index, index);
    DeviceItemViewModel* item = m_items.takeAt(index);
    endRemoveRows();
    // Deletion is deferred, so pointers to the row held further up the current call chain stay
    // usable until control returns to the event loop.
    item->deleteLater();
    Q_EMIT CountChanged();
}
