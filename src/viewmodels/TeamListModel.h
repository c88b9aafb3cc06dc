#pragma once

#include "viewmodels/TeamItemViewModel.h"

#include <QAbstractListModel>
#include <QList>

// The team cards as a list the view observes: one role, "item", holding the
// card's TeamItemViewModel. Cards change in place through their own
// properties; the list only inserts and removes rows. Cards are owned here.
class TeamListModel final : public QAbstractListModel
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
    TeamItemViewModel* At(int index) const { return m_items.at(index); }
    Q_INVOKABLE QObject* item(int index) const;
    int IndexOf(const TeamItemViewModel* item) const;
    void Append(TeamItemViewModel* item);
    // Removes the row and deletes the card later, so pending notifications still find it.
    void RemoveAt(int index);
    const QList<TeamItemViewModel*>& Items() const { return m_items; }

Q_SIGNALS:
    void CountChanged();

private:
    QList<TeamItemViewModel*> m_items;
};
