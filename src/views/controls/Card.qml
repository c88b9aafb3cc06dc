import QtQuick
import QtQuick.Controls.Basic
import Quvan

// A bordered area of class "card" (padding 18) or "panel" (no padding of
// its own); set padding to override.
Pane {
    property string styleClass: "card"
    readonly property var borderClass: styleClass === "panel" ? Theme.panel : Theme.card

    padding: borderClass.padding
    background: Rectangle {
        color: borderClass.background
        border.color: borderClass.border
        border.width: borderClass.borderWidth
        radius: borderClass.radius
    }
}
