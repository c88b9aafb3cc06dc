#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/PlayerDotPointerListModel.h"
#include "viewmodels/PlayerDotViewModel.h"
#include "viewmodels/ViewModelListModel.h"

// The live map's players as rows: besides the dot itself ("item"), the values
// a marker shows are roles ("playerName", "coordinateText", "labelCanvasX",
// "labelCanvasY", "hasPosition", "onScreen", "labelShown", and for the
// pointer at the map's edge "pointerShown", "edgeX", "edgeY", "edgeAngle"),
// so that the changes of a snapshot reach the view as a few dataChanged
// notices, one per group of roles over the rows where that group changed,
// and every delegate stays in place. The pointers' group goes to a second
// list over the same rows, Pointers(), and this list announces the rest.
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
        LabelShownRole,
        PointerShownRole,
    };

    explicit PlayerDotListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    PlayerDotViewModel* Dot(int index) const { return static_cast<PlayerDotViewModel*>(At(index)); }
    // The same rows for the pointers at the map's edge.
    PlayerDotPointerListModel* Pointers() const { return m_pointers; }
    // Collects what each dot changed since the last call and announces it:
    // for each group of roles that changed, one dataChanged from the first
    // to the last row where it did. (A view walks its every delegate for
    // each notice, so a notice per row would cost it rows squared.) The
    // moves of a marker that is not shown, or of a pointer that is not
    // drawn, are left out; showing either announces its values again.
    // The pointers' changes are announced by Pointers() alone.
    void NotifyChangedRows();

private:
    PlayerDotPointerListModel* m_pointers;
};
