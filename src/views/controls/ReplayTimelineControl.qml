pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The timeline under the map while it replays a session: play and pause,
// the speeds, a track to drag to any moment with marks for commands, stage
// changes and alerts (a click jumps there), the export of the session and
// the way back to live.
Rectangle {
    id: root
    required property ReplayTimelineViewModel viewModel

    implicitHeight: column.implicitHeight + 20
    color: Theme.cardBg
    border.color: Theme.warningColor
    border.width: 1
    radius: 4

    function markColor(kind: string): color {
        return kind === "alert" ? Theme.warningColor : kind === "stage" ? Theme.accentColor : Theme.textSecondary
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StyledButton {
                objectName: "replayPlayButton"
                width: 72
                text: root.viewModel.IsPlaying ? qsTr("暂停") : qsTr("播放")
                styleClass: "primary"
                enabled: !root.viewModel.IsLoading
                onClicked: root.viewModel.TogglePlay()
            }
            Repeater {
                model: [1, 4, 16]
                delegate: StyledButton {
                    required property int modelData
                    objectName: "replaySpeed" + modelData
                    width: 48
                    text: "×" + modelData
                    styleClass: root.viewModel.Speed === modelData ? "primary" : "secondary"
                    onClicked: root.viewModel.SetSpeed(modelData)
                }
            }
            StyledText {
                objectName: "replayMoment"
                Layout.leftMargin: 8
                text: qsTr("%1 %2  ·  %3 / %4").arg(root.viewModel.SessionDay).arg(root.viewModel.MomentText)
                          .arg(root.viewModel.ElapsedText).arg(root.viewModel.DurationText)
                color: Theme.textPrimary
                font.pixelSize: 13
                font.weight: Font.Bold
            }
            Item { Layout.fillWidth: true }
            StyledButton {
                objectName: "replayExportButton"
                text: qsTr("导出回放")
                styleClass: "secondary"
                onClicked: exportDialog.open()
            }
            StyledButton {
                objectName: "replayBackToLiveButton"
                text: qsTr("返回实时")
                styleClass: "primary"
                onClicked: root.viewModel.BackToLive()
            }
        }

        // The track: the session from its start to its end.
        Item {
            id: track
            objectName: "replayTrack"
            Layout.fillWidth: true
            Layout.preferredHeight: 30

            Rectangle {
                id: groove
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 6
                radius: 3
                color: Theme.inputBg
                Rectangle {
                    width: parent.width * root.viewModel.Position
                    height: parent.height
                    radius: 3
                    color: Theme.focusBorder
                }
            }
            MouseArea {
                anchors.fill: parent
                function seek(x: real) {
                    root.viewModel.SeekToPosition(Math.max(0, Math.min(1, x / track.width)))
                }
                onPressed: mouse => seek(mouse.x)
                onPositionChanged: mouse => { if (pressed) seek(mouse.x) }
            }
            Repeater {
                model: root.viewModel.Marks
                delegate: Rectangle {
                    id: mark
                    required property var modelData
                    required property int index
                    x: track.width * modelData.position - width / 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: 4
                    height: 22
                    radius: 1
                    color: root.markColor(modelData.kind)
                    MouseArea {
                        id: markArea
                        anchors.fill: parent
                        anchors.margins: -3
                        hoverEnabled: true
                        onClicked: root.viewModel.JumpToMark(mark.index)
                    }
                    ToolTip.visible: markArea.containsMouse
                    ToolTip.text: mark.modelData.time + "  " + mark.modelData.text
                }
            }
            Rectangle {
                objectName: "replayHandle"
                x: track.width * root.viewModel.Position - width / 2
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                radius: 7
                color: Theme.textPrimary
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            StyledText {
                text: root.viewModel.StartText
                color: Theme.textMuted
                font.pixelSize: 11
            }
            Row {
                spacing: 6
                Rectangle { width: 8; height: 8; radius: 1; color: root.markColor("command"); anchors.verticalCenter: parent.verticalCenter }
                StyledText { text: qsTr("指令"); color: Theme.textMuted; font.pixelSize: 11 }
                Rectangle { width: 8; height: 8; radius: 1; color: root.markColor("stage"); anchors.verticalCenter: parent.verticalCenter }
                StyledText { text: qsTr("阶段变化"); color: Theme.textMuted; font.pixelSize: 11 }
                Rectangle { width: 8; height: 8; radius: 1; color: root.markColor("alert"); anchors.verticalCenter: parent.verticalCenter }
                StyledText { text: qsTr("提醒"); color: Theme.textMuted; font.pixelSize: 11 }
            }
            StyledText {
                objectName: "replayStatus"
                Layout.fillWidth: true
                text: root.viewModel.ExportStatus.length > 0 ? root.viewModel.ExportStatus : root.viewModel.Status
                color: Theme.warningColor
                font.pixelSize: 11
                elide: Text.ElideRight
            }
            StyledText {
                text: root.viewModel.EndText
                color: Theme.textMuted
                font.pixelSize: 11
            }
        }
    }

    FileDialog {
        id: exportDialog
        objectName: "replayExportDialog"
        title: qsTr("导出回放")
        fileMode: FileDialog.SaveFile
        acceptLabel: qsTr("保存")
        nameFilters: [qsTr("回放文件 (*.qvr)")]
        currentFile: "file:" + root.viewModel.SuggestedExportFileName
        onAccepted: root.viewModel.ExportTo(selectedFile)
    }
}
