#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QList>
#include <QObject>

// A list of view models a QML view repeats over: one role, "item", holding
// the row's object. Rows change in place (inserted and removed one by one),
// so a view keeps the delegates of the rows that stay. The list owns its rows.
class ViewModelListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)
public:
    enum Role
    {
        ItemRole = Qt::UserRole + 1,
        FirstCustomRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return static_cast<int>(m_items.size()); }
    QObject* At(int index) const { return m_items.at(index); }
    Q_INVOKABLE QObject* item(int index) const;
    // The row of item, or -1: where a view puts its keyboard's current row
    // when the selection changes.
    Q_INVOKABLE int indexOf(QObject* item) const { return IndexOf(item); }
    const QList<QObject*>& Items() const { return m_items; }
    int IndexOf(const QObject* item) const
    {
        return static_cast<int>(m_items.indexOf(const_cast<QObject*>(item)));
    }

    void Append(QObject* item);
    // Inserts the row before index (Count() appends).
    void Insert(int index, QObject* item);
    // Appends several rows in one insertion, so that a view takes a
    // thousand new rows in one step rather than a thousand.
    void AppendAll(const QList<QObject*>& items);
    // Removes the row and deletes its object later, so that notifications
    // still queued for it find it alive.
    void RemoveAt(int index);
    // Removes count rows from first on in one removal, deleting their objects later.
    void RemoveRange(int first, int count);
    // Removes every row, last to first; never a model reset.
    void Clear();

Q_SIGNALS:
    void CountChanged();

private:
    QList<QObject*> m_items;
};
