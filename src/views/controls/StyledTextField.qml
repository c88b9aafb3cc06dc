import QtQuick
import QtQuick.Controls.Basic
import Quvan

// A single-line text box in the theme's input look.
TextField {
    id: control
    leftPadding: Theme.textBox.paddingH
    rightPadding: Theme.textBox.paddingH
    topPadding: Theme.textBox.paddingV
    bottomPadding: Theme.textBox.paddingV
    implicitHeight: Math.max(Theme.textBox.minHeight, contentHeight + topPadding + bottomPadding)
    verticalAlignment: TextInput.AlignVCenter

    font.family: Theme.fontFamily
    font.pixelSize: Theme.textBox.size
    color: enabled ? Theme.textBox.color : Theme.textBox.disabledColor
    placeholderTextColor: Theme.textMuted
    selectionColor: Theme.focusBorder
    selectedTextColor: Theme.textPrimary
    opacity: enabled ? 1 : Theme.textBox.disabledOpacity

    background: Rectangle {
        radius: Theme.textBox.radius
        color: Theme.textBox.background
        border.width: control.activeFocus ? Theme.focusRing.width : Theme.textBox.borderWidth
        border.color: control.activeFocus ? Theme.focusRing.color : Theme.textBox.border
    }
}
