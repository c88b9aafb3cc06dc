#pragma once

#include "viewmodels/DeviceItemViewModel.h"

#include <QAbstractListModel>
#include <QList>

// The device panel's rows as a list the view observes: one role, "item",
// holding the row's DeviceItemViewModel. Rows are owned by the list.
class DeviceListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)
public:
    enum Role
    {
        ItemRole = Qt::UserRole + 1
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return static_cast<int>(m_items.size()); }
    DeviceItemViewModel* At(int index) const { return m_items.at(index); }
    Q_INVOKABLE QObject* item(int index) const;
    int IndexOf(const DeviceItemViewModel* item) const;
    void Append(DeviceItemViewModel* item);
    // Removes and deletes the row (later, so pending notifications still find it).
    void RemoveAt(int index);
    const QList<DeviceItemViewModel*>& Items() const { return m_items; }

Q_SIGNALS:
    void CountChanged();

private:
    QList<DeviceItemViewModel*> m_items;
};
