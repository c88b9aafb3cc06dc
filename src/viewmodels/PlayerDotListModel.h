#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/PlayerDotViewModel.h"
#include "viewmodels/ViewModelListModel.h"

// The live map's players as rows: besides the dot itself ("item"), the values
// a marker shows are roles ("playerName", "coordinateText", "labelCanvasX",
// "labelCanvasY", "hasPosition", "onScreen", and for the pointer at the
// map's edge "edgeX", "edgeY", "edgeAngle"), so that the moves of a snapshot
// reach the view as one dataChanged over the rows that changed, naming only
// the roles that did, and every delegate stays in place.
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
        HasPositionRole,
        OnScreenRole,
        EdgeXRole,
        EdgeYRole,
        EdgeAngleRole,
    };

    using ViewModelListModel::ViewModelListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    PlayerDotViewModel* Dot(int index) const { return static_cast<PlayerDotViewModel*>(At(index)); }
    // Collects what each dot changed since the last call and announces it:
    // one dataChanged from the first to the last changed row, with the roles
    // of every change among them. Nothing when no dot changed.
    void NotifyChangedRows();
};
