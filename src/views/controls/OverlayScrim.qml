import QtQuick
import Quvan

// The dimmed full-window backdrop of an overlay; it takes every pointer and
// wheel event so nothing underneath reacts while the overlay is open.
Rectangle {
    color: Theme.overlayScrim

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
}
