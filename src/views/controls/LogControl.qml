pragma ComponentBehavior: Bound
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
    // The panel opens at the newest line.
    onVisibleChanged: if (visible) logList.showNewest()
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

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                spacing: 8

                StyledButton {
                    objectName: "logLevelFilter0"
                    text: qsTr("全部")
                    styleClass: root.viewModel.LevelFilter === 0 ? "primary" : "secondary"
                    onClicked: root.viewModel.LevelFilter = 0
                }
                StyledButton {
                    objectName: "logLevelFilter1"
                    text: qsTr("警告和错误")
                    styleClass: root.viewModel.LevelFilter === 1 ? "primary" : "secondary"
                    onClicked: root.viewModel.LevelFilter = 1
                }
                StyledButton {
                    objectName: "logLevelFilter2"
                    text: qsTr("仅错误")
                    styleClass: root.viewModel.LevelFilter === 2 ? "primary" : "secondary"
                    onClicked: root.viewModel.LevelFilter = 2
                }
                StyledTextField {
                    id: textFilter
                    objectName: "logTextFilter"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 360
                    placeholderText: qsTr("筛选文字")
                    text: root.viewModel.TextFilter
                    onTextEdited: root.viewModel.TextFilter = text
                }
                Item { Layout.fillWidth: true }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.inputBg
                radius: 3
                clip: true

                // Opens at the newest row and follows new rows; once the
                // operator scrolls back it stays there, and a button returns
                // to the newest.
                ListView {
                    id: logList
                    objectName: "logList"
                    anchors.fill: parent
                    anchors.margins: 12
                    model: root.viewModel.Lines
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    reuseItems: true
                    property bool following: true

                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                    function showNewest() {
                        following = true
                        positionViewAtEnd()
                    }
                    onCountChanged: if (following) positionViewAtEnd()
                    // Rows learn their height as they are laid out: the end moves with them.
                    onContentHeightChanged: if (following) positionViewAtEnd()
                    onMovementEnded: following = atYEnd
                    // A new filter shows its newest rows. (A Connections
                    // handler cannot name a signal that starts with a capital.)
                    readonly property int levelFilter: root.viewModel.LevelFilter
                    readonly property string textFilter: root.viewModel.TextFilter
                    onLevelFilterChanged: showNewest()
                    onTextFilterChanged: showNewest()
                    Connections {
                        target: logList.ScrollBar.vertical
                        function onPressedChanged() {
                            if (!logList.ScrollBar.vertical.pressed)
                                logList.following = logList.atYEnd
                        }
                    }

                    delegate: RowLayout {
                        id: row
                        required property int level
                        required property string time
                        required property string message
                        required property real count
                        width: ListView.view.width - 12
                        spacing: 8

                        StyledText {
                            Layout.alignment: Qt.AlignTop
                            text: row.time
                            color: Theme.logLevel.time
                            font.family: Theme.monoFontFamily
                            font.pixelSize: 12
                        }
                        StyledText {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 64
                            text: row.level === 2 ? qsTr("错误") : row.level === 1 ? qsTr("警告") : qsTr("信息")
                            color: row.level === 2 ? Theme.logLevel.error
                                 : row.level === 1 ? Theme.logLevel.warning : Theme.logLevel.info
                            font.family: Theme.monoFontFamily
                            font.pixelSize: 12
                            font.weight: row.level > 0 ? Font.Bold : Font.Normal
                        }
                        StyledText {
                            Layout.fillWidth: true
                            text: row.message
                            wrapMode: Text.WrapAnywhere
                            maximumLineCount: 6
                            elide: Text.ElideRight
                            color: row.level === 2 ? Theme.logLevel.error
                                 : row.level === 1 ? Theme.logLevel.warning : Theme.logLevel.info
                            font.family: Theme.monoFontFamily
                            font.pixelSize: 12
                        }
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            visible: row.count > 1
                            color: Theme.logLevel.count
                            radius: 8
                            implicitWidth: countText.implicitWidth + 12
                            implicitHeight: countText.implicitHeight + 2
                            StyledText {
                                id: countText
                                anchors.centerIn: parent
                                text: qsTr("×%1").arg(row.count)
                                font.pixelSize: 11
                                color: Theme.textSecondary
                            }
                        }
                    }
                }

                StyledButton {
                    objectName: "logShowNewest"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 16
                    visible: !logList.following
                    text: qsTr("回到最新")
                    styleClass: "primary"
                    onClicked: logList.showNewest()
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
