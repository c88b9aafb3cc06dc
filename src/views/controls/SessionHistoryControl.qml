pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The session history overlay ("场次记录"): the chosen day's team sessions,
// newest first, with the day's totals and busiest hour; earlier days can be
// chosen and a day exported as CSV.
OverlayScrim {
    id: root
    required property SessionHistoryViewModel viewModel

    visible: viewModel.IsVisible
    cancelCommand: viewModel.CloseCommand

    component Total: Column {
        id: total
        property alias label: totalLabel.text
        property alias value: totalValue.text
        spacing: 4
        StyledText {
            id: totalLabel
            styleClass: "label"
        }
        StyledText {
            id: totalValue
            objectName: total.objectName + "Value"
            font.pixelSize: 18
            font.weight: Font.Bold
            color: Theme.textPrimary
        }
    }

    // The column widths of the header and of every row; the first holds a
    // start and an end time in full.
    readonly property var columns: [124, 120, 150, 56, 74, 96, 0, 80]

    component Cell: StyledText {
        required property int column
        Layout.preferredWidth: root.columns[column]
        Layout.fillWidth: root.columns[column] === 0
        font.pixelSize: 12
        color: Theme.textSecondary
        elide: Text.ElideRight
        textFormat: Text.PlainText
        maximumLineCount: 1
    }

    Rectangle {
        objectName: "sessionHistoryPanel"
        anchors.fill: parent
        anchors.margins: 60
        color: Theme.overlayBg
        border.color: Theme.overlayBorder
        border.width: 1
        radius: 8

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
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
                    text: qsTr("场次记录")
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                    Layout.alignment: Qt.AlignVCenter
                }
                Item { Layout.fillWidth: true }
                Row {
                    spacing: 8
                    StyledComboBox {
                        objectName: "sessionDayBox"
                        width: 150
                        model: root.viewModel.Days
                        currentIndex: root.viewModel.SelectedDayIndex
                        onActivated: index => root.viewModel.SelectedDayIndex = index
                    }
                    StyledButton {
                        objectName: "openReplayButton"
                        text: qsTr("打开回放文件")
                        styleClass: "secondary"
                        visible: root.viewModel.CanReplay
                        onClicked: openReplayDialog.open()
                    }
                    StyledButton {
                        objectName: "sessionExportButton"
                        text: qsTr("导出CSV")
                        styleClass: "secondary"
                        enabled: root.viewModel.ExportCommand.CanExecute
                        onClicked: exportDialog.open()
                    }
                    StyledButton {
                        objectName: "sessionHistoryCloseButton"
                        text: qsTr("关闭")
                        styleClass: "primary"
                        command: root.viewModel.CloseCommand
                    }
                }
            }

            // The day's totals.
            RowLayout {
                Layout.fillWidth: true
                spacing: 40
                Total {
                    objectName: "sessionCount"
                    label: qsTr("场次")
                    value: root.viewModel.SessionCount
                }
                Total {
                    objectName: "playerTotal"
                    label: qsTr("玩家")
                    value: root.viewModel.PlayerCount
                }
                Total {
                    objectName: "averageDuration"
                    label: qsTr("平均时长")
                    value: root.viewModel.AverageDuration
                }
                Total {
                    objectName: "busiestHour"
                    label: qsTr("最繁忙时段")
                    value: root.viewModel.BusiestHourText
                }
                Item { Layout.fillWidth: true }
            }

            SessionDayChartsControl {
                id: charts
                objectName: "sessionCharts"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                viewModel: root.viewModel
            }
            // After a CSV export the charts go beside it as a picture.
            Connections {
                target: root.viewModel
                function onChartPictureRequested(path: string) {
                    const asked = charts.grabToImage(result => root.viewModel.ReportChartPicture(path, result.saveToFile(path)))
                    if (!asked)
                        root.viewModel.ReportChartPicture(path, false)
                }
            }

            // What the operator should know: an unreadable day, left-out
            // lines, a row that could not be written, the export's outcome.
            StyledText {
                objectName: "sessionDayStatus"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.viewModel.DayStatus
                color: Theme.warningColor
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                visible: root.viewModel.WriteFailure.length > 0
                StyledText {
                    objectName: "sessionWriteFailure"
                    Layout.fillWidth: true
                    text: root.viewModel.WriteFailure
                    color: Theme.warningColor
                    wrapMode: Text.Wrap
                }
                StyledButton {
                    text: qsTr("知道了")
                    styleClass: "secondary"
                    command: root.viewModel.AcknowledgeWriteFailureCommand
                }
            }
            // An export that would replace a file waits for the operator's word.
            RowLayout {
                objectName: "sessionOverwritePrompt"
                Layout.fillWidth: true
                visible: root.viewModel.OverwritePath.length > 0
                spacing: 8
                StyledText {
                    Layout.fillWidth: true
                    text: qsTr("文件 %1 已存在，要覆盖它吗？").arg(root.viewModel.OverwritePath)
                    color: Theme.warningColor
                    wrapMode: Text.WrapAnywhere
                    textFormat: Text.PlainText
                }
                StyledButton {
                    objectName: "sessionOverwriteConfirm"
                    text: qsTr("覆盖")
                    styleClass: "primary"
                    command: root.viewModel.ConfirmOverwriteCommand
                }
                StyledButton {
                    text: qsTr("取消")
                    styleClass: "secondary"
                    command: root.viewModel.CancelOverwriteCommand
                }
            }
            StyledText {
                objectName: "sessionExportStatus"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.viewModel.ExportStatus
                color: root.viewModel.ExportSucceeded ? Theme.accentColor : Theme.warningColor
                wrapMode: Text.Wrap
            }

            // The sessions, newest first; only the rows in view are made.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.inputBg
                radius: 3

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Cell { column: 0; styleClass: "label"; text: qsTr("开始") }
                        Cell { column: 1; styleClass: "label"; text: qsTr("内容") }
                        Cell { column: 2; styleClass: "label"; text: qsTr("队伍") }
                        Cell { column: 3; styleClass: "label"; text: qsTr("人数") }
                        Cell { column: 4; styleClass: "label"; text: qsTr("时长") }
                        Cell { column: 5; styleClass: "label"; text: qsTr("结束方式") }
                        Cell { column: 6; styleClass: "label"; text: qsTr("玩家") }
                        Cell { column: 7; styleClass: "label"; text: "" }
                    }

                    ListView {
                        id: sessionList
                        objectName: "sessionList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: root.viewModel.Sessions

                        delegate: Rectangle {
                            id: row
                            required property int index
                            required property string startTime
                            required property string endTime
                            required property string contentName
                            required property string teamName
                            required property string teamId
                            required property int playerCount
                            required property string duration
                            required property string endReason
                            required property string playerNames
                            required property bool launchParametersMatched

                            width: ListView.view.width
                            height: 30
                            color: index % 2 ? "transparent" : Theme.deviceListItem.background

                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 4
                                anchors.rightMargin: 4
                                spacing: 10
                                Cell {
                                    objectName: "sessionTimes"
                                    column: 0
                                    text: row.startTime + "–" + row.endTime
                                }
                                Cell { column: 1; text: row.contentName }
                                Cell { column: 2; text: row.teamName.length > 0 ? row.teamName : row.teamId }
                                Cell { column: 3; text: row.playerCount }
                                Cell { column: 4; text: row.duration }
                                Cell {
                                    column: 5
                                    text: row.endReason
                                    color: row.launchParametersMatched ? Theme.textSecondary : Theme.warningColor
                                }
                                Cell { column: 6; text: row.playerNames }
                                StyledButton {
                                    objectName: "sessionReplayButton"
                                    Layout.preferredWidth: root.columns[7]
                                    Layout.preferredHeight: 24
                                    visible: root.viewModel.CanReplay
                                    text: qsTr("回放")
                                    styleClass: "secondary"
                                    onClicked: root.viewModel.ReplayRow(row.index)
                                }
                            }
                        }
                    }

                    StyledText {
                        objectName: "sessionListEmpty"
                        Layout.alignment: Qt.AlignHCenter
                        visible: sessionList.count === 0
                        text: root.viewModel.IsLoading ? qsTr("正在读取…") : qsTr("这一天没有场次记录")
                        color: Theme.textMuted
                    }
                }
            }
        }
    }

    FileDialog {
        id: openReplayDialog
        objectName: "openReplayDialog"
        title: qsTr("打开回放文件")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("回放文件 (*.qvr)")]
        onAccepted: root.viewModel.OpenReplayFile(selectedFile)
    }

    FileDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: qsTr("导出场次记录")
        fileMode: FileDialog.SaveFile
        // The toolkit's own dialog says "打开" in every mode unless told.
        acceptLabel: qsTr("保存")
        nameFilters: [qsTr("CSV 文件 (*.csv)")]
        currentFile: "file:" + root.viewModel.SuggestedExportFileName
        onAccepted: root.viewModel.ExportTo(selectedFile)
    }
}
