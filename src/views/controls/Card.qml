import QtQuick
import QtQuick.Controls.Basic
import Quvan

// A bordered area of class "card" (padding 18) or "panel" (no padding of
// its own); set padding to override.
Pane {
    id: card
    property string styleClass: "card"
    readonly property var borderClass: styleClass === "panel" ? Theme.panel : Theme.card

    padding: borderClass.padding
    background: Rectangle {
        color: card.borderClass.background
        border.color: card.borderClass.border
        border.width: card.borderClass.borderWidth
        radius: card.borderClass.radius
    }
}
