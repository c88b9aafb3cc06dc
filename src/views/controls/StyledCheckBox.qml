import QtQuick
import QtQuick.Controls.Basic
import Quvan

// A check box whose text reads on the dark background.
CheckBox {
    id: control
    font.family: Theme.fontFamily
    font.pixelSize: Theme.textBox.size

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.checkBoxText
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.width + control.spacing
    }

    background: Rectangle {
        color: "transparent"
        radius: Theme.focusRing.radius
        border.width: control.activeFocus ? Theme.focusRing.width : 0
        border.color: Theme.focusRing.color
    }
}
