import QtQuick
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The confirmation overlay: a question with "取消" and "确定" (or the
// caller's words for it), and a second choice between them when the caller
// offers one.
OverlayScrim {
    id: root
    required property ConfirmDialogViewModel viewModel

    visible: viewModel.IsVisible
    // Escape cancels; Enter and the first focus take the default button.
    cancelCommand: viewModel.CancelCommand
    acceptCommand: viewModel.ConfirmCommand
    initialFocusItem: confirmButton

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(480, Math.max(360, content.implicitWidth + 64))
        height: content.implicitHeight + 64
        color: Theme.overlayBg
        border.color: Theme.overlayBorder
        border.width: 1
        radius: 8

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 32
            spacing: 0

            Rectangle {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 20
                radius: 24
                color: Theme.pillBg
                StyledText {
                    anchors.centerIn: parent
                    text: "?"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                }
            }
            StyledText {
                objectName: "confirmMessage"
                Layout.fillWidth: true
                Layout.maximumWidth: 480 - 64
                Layout.bottomMargin: 24
                text: root.viewModel.Message
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textPrimary
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                StyledButton {
                    objectName: "confirmCancelButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: qsTr("取消")
                    styleClass: "secondary"
                    command: root.viewModel.CancelCommand
                }
                StyledButton {
                    objectName: "confirmAlternativeButton"
                    visible: root.viewModel.HasAlternative
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: root.viewModel.AlternativeText
                    styleClass: "secondary"
                    command: root.viewModel.AlternativeCommand
                }
                StyledButton {
                    id: confirmButton
                    objectName: "confirmButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: root.viewModel.ConfirmText.length > 0 ? root.viewModel.ConfirmText : qsTr("确定")
                    styleClass: "primary"
                    command: root.viewModel.ConfirmCommand
                }
            }
        }
    }
}
