import QtQuick
import QtQuick.Controls.Basic
import Quvan

// A button of a theme class ("primary", "secondary", "success", "danger").
// Bind `command` to a view model command: pressing runs it, and the button
// is enabled while the command can execute.
Button {
    id: control
    property string styleClass: "secondary"
    property var command: null
    property color borderColor: "transparent"
    property int borderWidth: 0
    readonly property var buttonClass: Theme.buttonClasses[styleClass] || Theme.buttonClasses[""]

    enabled: command ? command.CanExecute : true
    onClicked: if (command) command.Execute()
    // Enter presses the focused button, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    hoverEnabled: true
    leftPadding: Theme.button.paddingH
    rightPadding: Theme.button.paddingH
    topPadding: Theme.button.paddingV
    bottomPadding: Theme.button.paddingV
    implicitHeight: Math.max(Theme.button.minHeight, implicitContentHeight + topPadding + bottomPadding)
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    opacity: enabled ? 1 : Theme.button.disabledOpacity

    font.family: Theme.fontFamily
    font.pixelSize: Theme.button.size
    font.weight: Theme.button.weight

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.buttonClass.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: Theme.button.radius
        color: control.hovered ? control.buttonClass.hover : control.buttonClass.background
        border.color: control.activeFocus ? Theme.focusRing.color : control.borderColor
        border.width: control.activeFocus ? Theme.focusRing.width : control.borderWidth
    }
}
