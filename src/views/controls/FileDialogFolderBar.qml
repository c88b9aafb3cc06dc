import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs.quickimpl as DialogsQuickImpl
import Quvan

// The folder bar of the toolkit's file dialog in the console's look. Qt 6.4
// draws its own on a fixed white background that no palette reaches, so the
// console's views load this one in its place (FileDialogLook in src/app):
// the up button, one button per folder of the current path, and the text
// field that replaces them while a path is typed.
DialogsQuickImpl.FolderBreadcrumbBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding
                            + (upButton ? upButton.implicitWidth + upButtonSpacing : 0))
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    upButtonSpacing: 12
    padding: 1

    background: Rectangle {
        implicitHeight: Theme.textBox.minHeight + 8
        radius: Theme.textBox.radius
        color: Theme.textBox.background
        border.width: Theme.textBox.borderWidth
        border.color: Theme.textBox.border
    }

    contentItem: ListView {
        currentIndex: control.currentIndex
        model: control.contentModel
        orientation: ListView.Horizontal
        snapMode: ListView.SnapToItem
        highlightMoveDuration: 0
        interactive: false
        clip: true
    }

    buttonDelegate: Button {
        id: folderButton
        required property int index
        required property string folderName

        text: folderName
        flat: true
        leftPadding: 6
        rightPadding: 6
        font.family: Theme.fontFamily
        font.pixelSize: Theme.textBox.size
        contentItem: Text {
            text: folderButton.text
            font: folderButton.font
            color: folderButton.hovered ? Theme.textPrimary : Theme.textSecondary
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitWidth: 24
            radius: Theme.textBox.radius
            color: folderButton.down ? Theme.focusBorder : "transparent"
        }
    }

    separatorDelegate: Text {
        text: "›"
        height: control.contentItem.height
        y: (control.height - height) / 2
        color: Theme.textMuted
        font.pixelSize: Theme.textBox.size + 2
        verticalAlignment: Text.AlignVCenter
        // The glyph sits low in its line.
        bottomPadding: 3
    }

    upButton: ToolButton {
        x: control.leftPadding
        y: control.topPadding
        width: height
        focusPolicy: Qt.TabFocus
        icon.source: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/images/up-icon-round.png"
        icon.width: 16
        icon.height: 16
        icon.color: Theme.textSecondary
        background: Rectangle {
            radius: Theme.textBox.radius
            color: parent.down ? Theme.focusBorder : Theme.buttonClasses["secondary"].background
        }
    }

    textField: StyledTextField {
        text: (control.dialog as DialogsQuickImpl.FileDialogImpl)?.selectedFile
            ?? (control.dialog as DialogsQuickImpl.FolderDialogImpl).currentFolder
    }
}
