#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/PlayerDotViewModel.h"
#include "viewmodels/ViewModelListModel.h"

// The live map's players as rows: besides the dot itself ("item"), the values
// a marker shows are roles ("playerName", "coordinateText", "labelCanvasX",
// "labelCanvasY"), so that a move reaches the view as one
// dataChanged of the row and the marker's delegate stays in place.
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class PlayerDotListModel : public ViewModelListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
public:
    enum PlayerRole
    {
        PlayerIdRole = FirstCustomRole,
        PlayerNameRole,
        LabelCanvasXRole,
        LabelCanvasYRole,
        CoordinateTextRole,
    };

    using ViewModelListModel::ViewModelListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    PlayerDotViewModel* Dot(int index) const { return static_cast<PlayerDotViewModel*>(At(index)); }
    // Announces that the dot of the row moved or was renamed.
    void NotifyRowChanged(int index);
    // Announces that every dot moved (a new projection).
    void NotifyAllRowsChanged();
};
