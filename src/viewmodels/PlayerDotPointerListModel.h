#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>

class PlayerDotListModel;

// The live map's players once more, row for row, for the pointers at the
// map's edge: the same rows and roles as the players' list, which it follows
// as rows come and go, but of a snapshot's changes only those a pointer
// shows ("pointerShown", "edgeX", "edgeY", "edgeAngle"). The markers' moves
// thus never reach the pointers' view, which would walk its every delegate
// for each of them.
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class PlayerDotPointerListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
public:
    explicit PlayerDotPointerListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class PlayerDotListModel;
    // Made by the players' list, which it then follows.
    void Follow(PlayerDotListModel* rows);
    void AnnounceChanged(int first, int last, const QList<int>& roles);

    PlayerDotListModel* m_rows = nullptr;
};
