import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The log overlay: the recent log lines, the log file's path and the number
// of lines shown, with export, clear and close.
OverlayScrim {
    id: root
    required property LogViewModel viewModel

    visible: viewModel.IsVisible
    cancelCommand: viewModel.CloseCommand

    Rectangle {
        anchors.fill: parent
        anchors.margins: 60
        color: Theme.overlayBg
        border.color: Theme.overlayBorder
        border.width: 1
        radius: 8

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 16
                spacing: 0

                Rectangle {
                    Layout.preferredWidth: 4
                    Layout.preferredHeight: 18
                    Layout.rightMargin: 12
                    Layout.alignment: Qt.AlignVCenter
                    radius: 2
                    color: Theme.accentColor
                }
                StyledText {
                    text: qsTr("运行日志")
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                    Layout.alignment: Qt.AlignVCenter
                }
                Item { Layout.fillWidth: true }
                Row {
                    spacing: 8
                    StyledButton {
                        text: qsTr("导出")
                        styleClass: "secondary"
                        command: root.viewModel.ExportLogCommand
                    }
                    StyledButton {
                        text: qsTr("清空")
                        styleClass: "secondary"
                        command: root.viewModel.ClearLogCommand
                    }
                    StyledButton {
                        text: qsTr("关闭")
                        styleClass: "primary"
                        command: root.viewModel.CloseCommand
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.inputBg
                radius: 3

                ScrollView {
                    id: logScroll
                    anchors.fill: parent
                    padding: 16
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                    // Follows the view model's edits rather than binding the
                    // whole text, so each flush lays out only the new lines.
                    TextArea {
                        id: logText
                        objectName: "logText"
                        width: logScroll.availableWidth
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        color: Theme.logText
                        selectionColor: Theme.focusBorder
                        font.family: Theme.monoFontFamily
                        font.pixelSize: 12
                        padding: 0
                        background: null

                        property var followed: null

                        function applyEdit(removeCount, appendText) {
                            if (removeCount > 0)
                                remove(0, Math.min(removeCount, length))
                            if (appendText.length > 0)
                                insert(length, appendText)
                        }

                        // Shows the whole text once, then only the edits.
                        function follow() {
                            if (followed)
                                followed.DisplayEdited.disconnect(applyEdit)
                            followed = root.viewModel
                            text = followed.LogContent
                            if (followed)
                                followed.DisplayEdited.connect(applyEdit)
                        }

                        Component.onCompleted: follow()

                        UndoHistoryOff {
                            document: logText.textDocument
                        }

                        Connections {
                            target: root
                            function onViewModelChanged() { logText.follow() }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                spacing: 0

                StyledText {
                    objectName: "logFilePath"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: qsTr("日志文件: %1").arg(root.viewModel.LogFilePath)
                    font.pixelSize: 11
                    color: Theme.textMuted
                    elide: Text.ElideMiddle
                }
                StyledText {
                    objectName: "logExportStatus"
                    Layout.maximumWidth: 520
                    Layout.rightMargin: 12
                    Layout.alignment: Qt.AlignVCenter
                    visible: text.length > 0
                    text: root.viewModel.ExportStatus
                    font.pixelSize: 11
                    color: root.viewModel.ExportSucceeded ? Theme.accentColor : Theme.warningColor
                    elide: Text.ElideMiddle
                }
                Rectangle {
                    color: Theme.pillBg
                    radius: 10
                    implicitWidth: lineCountText.implicitWidth + 24
                    implicitHeight: lineCountText.implicitHeight + 8
                    StyledText {
                        id: lineCountText
                        objectName: "lineCount"
                        anchors.centerIn: parent
                        text: qsTr("共 %1 行").arg(root.viewModel.LineCount)
                        font.pixelSize: 11
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }
}
