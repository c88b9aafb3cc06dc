pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The chosen team: content, name, progress, time (as the bridge counts it
// and as m:ss) and members, the control commands sent to the content's
// bridge for it with the last one sent and when, and while "结束" runs (and
// after) how each headset's close requests stand. A closed team soon leaves
// the list; its close stays in view, alone, until dismissed.
Rectangle {
    id: root
    objectName: "teamDetailPanel"

    required property TeamDetailViewModel viewModel
    readonly property var column: Theme.teamColumn

    readonly property bool showsTeam: viewModel.IsVisible
    readonly property bool showsClose: viewModel.CloseSummary !== ""
    readonly property int elapsedSeconds: Math.floor(viewModel.SpanTimeMs / 1000)
    // The button texts of the commands by their codes, for the line that
    // says which was sent last.
    readonly property var commandNames: ({
        1: qsTr("暂停"), 2: qsTr("恢复"), 3: qsTr("跳关"), 4: qsTr("结束"), 5: qsTr("开始放映"), 6: qsTr("重置身高")
    })

    visible: showsTeam || showsClose
    color: Theme.teamDetailBg
    implicitWidth: 358
    // Compact, so that with the detail open the team cards above keep
    // most of the column.
    implicitHeight: content.implicitHeight + 8 + 1 + 8

    // The top border line.
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.panelStroke
    }

    component InfoLabel: StyledText {
        styleClass: "label"
        Layout.bottomMargin: 3
        Layout.rightMargin: 12
        Layout.alignment: Qt.AlignTop
    }
    component InfoValue: StyledText {
        styleClass: "value"
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    component CommandButton: StyledButton {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.preferredHeight: 30
        leftPadding: 4
        rightPadding: 4
    }
    // A drop-down as wide as its row, whose list is as wide as its longest
    // entry (up to the window), so that stage and area names show in full.
    component NameBox: StyledComboBox {
        id: box
        required property var names
        // Measured without writing to an item, so the binding reads nothing
        // it changes.
        readonly property real widestName: {
            let widest = 0;
            for (let i = 0; i < names.length; ++i) {
                widest = Math.max(widest, metrics.advanceWidth(names[i]));
            }
            return widest;
        }
        Layout.fillWidth: true
        Layout.preferredHeight: 30
        model: names
        popup.width: Math.min(Math.max(width, widestName + 2 * Theme.comboBox.paddingH + 8),
                              Window.width > 0 ? Window.width - 40 : width)
        FontMetrics {
            id: metrics
            font: box.font
        }
    }

    ColumnLayout {
        id: content
        y: 8 + 1
        width: parent.width
        spacing: 10

        GridLayout {
            objectName: "teamInfo"
            visible: root.showsTeam
            Layout.fillWidth: true
            // The short facts two a row, the longer ones across the row.
            columns: 4
            columnSpacing: 0
            rowSpacing: 0

            InfoLabel { text: qsTr("内容名") }
            InfoValue { objectName: "contentNameValue"; text: root.viewModel.ShownContentName; Layout.preferredWidth: 1 }
            InfoLabel { text: qsTr("区域时间") }
            InfoValue {
                objectName: "teamProcessValue"
                Layout.preferredWidth: 1
                text: root.viewModel.TeamProcess.length > 0
                      ? root.viewModel.TeamProcess + "  (" + Math.floor(root.elapsedSeconds / 60) + ":"
                        + String(root.elapsedSeconds % 60).padStart(2, "0") + ")"
                      : ""
            }
            InfoLabel { text: qsTr("队伍名") }
            InfoValue { objectName: "teamNameValue"; text: root.viewModel.ShownTeamName; Layout.columnSpan: 3 }
            InfoLabel { text: qsTr("内容进度") }
            InfoValue { objectName: "teamStageValue"; text: root.viewModel.ShownTeamStage; Layout.columnSpan: 3 }
            InfoLabel { text: qsTr("成员信息") }
            InfoValue {
                Layout.columnSpan: 3
                objectName: "teamMembersValue"
                text: root.viewModel.TeamMembers
                elide: Text.ElideRight
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 2
            }
        }

        ColumnLayout {
            objectName: "teamCommands"
            visible: root.showsTeam
            Layout.fillWidth: true
            spacing: 0

            StyledText {
                styleClass: "section-header"
                text: qsTr("播控指令")
                Layout.bottomMargin: 8
            }

            GridLayout {
                objectName: "commandGrid"
                Layout.fillWidth: true
                columns: 4
                columnSpacing: 8
                rowSpacing: 6

                CommandButton {
                    objectName: "playButton"
                    text: qsTr("开始放映")
                    styleClass: "primary"
                    // Asks first when the team is already under way.
                    command: root.viewModel.RequestPlayCommand
                }
                CommandButton {
                    objectName: "pauseButton"
                    text: qsTr("暂停")
                    styleClass: "secondary"
                    command: root.viewModel.PauseCommand
                }
                CommandButton {
                    objectName: "resumeButton"
                    text: qsTr("恢复")
                    styleClass: "secondary"
                    command: root.viewModel.ResumeCommand
                }
                CommandButton {
                    objectName: "closeButton"
                    text: qsTr("结束")
                    styleClass: "danger"
                    // Asks first; stays disabled while a close runs.
                    command: root.viewModel.RequestCloseCommand
                    enabled: root.viewModel.CloseCommand.CanExecute
                }
                NameBox {
                    objectName: "stageBox"
                    Layout.columnSpan: 4
                    names: root.viewModel.Stages
                    currentIndex: root.viewModel.SelectedStageIndex
                    onActivated: index => root.viewModel.SelectedStageIndex = index
                }
                NameBox {
                    objectName: "areaBox"
                    Layout.columnSpan: 4
                    names: root.viewModel.Areas
                    currentIndex: root.viewModel.SelectedAreaIndex
                    onActivated: index => root.viewModel.SelectedAreaIndex = index
                }
                CommandButton {
                    objectName: "seekButton"
                    Layout.columnSpan: 2
                    text: qsTr("跳关")
                    styleClass: "secondary"
                    command: root.viewModel.SeekCommand
                }
                CommandButton {
                    objectName: "setHeightButton"
                    Layout.columnSpan: 2
                    text: qsTr("重置身高")
                    styleClass: "secondary"
                    command: root.viewModel.SetHeightCommand
                }
            }

            // The answer to the last command: sent (and when), or not sent.
            StyledText {
                objectName: "lastCommandText"
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: root.viewModel.LastCommand > 0
                text: {
                    const name = root.commandNames[root.viewModel.LastCommand] ?? "";
                    const at = Qt.formatTime(root.viewModel.LastCommandAt, "HH:mm:ss");
                    return root.viewModel.LastCommandSent ? qsTr("已发送“%1”（%2）").arg(name).arg(at)
                                                          : qsTr("“%1”未发送（%2），见提醒").arg(name).arg(at);
                }
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: root.viewModel.LastCommandSent ? Theme.accentColor : Theme.warningColor
            }
        }

        // The close requests of "结束", one row per headset; a few rows
        // show, the rest scroll.
        ColumnLayout {
            objectName: "closeProgress"
            Layout.fillWidth: true
            visible: root.showsClose
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                StyledText {
                    objectName: "closeSummary"
                    Layout.fillWidth: true
                    text: root.viewModel.CloseSummary
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: root.viewModel.IsClosing ? Theme.textSecondary : Theme.textPrimary
                }
                StyledButton {
                    objectName: "dismissCloseButton"
                    Layout.alignment: Qt.AlignTop
                    visible: !root.viewModel.IsClosing
                    text: qsTr("知道了")
                    styleClass: "secondary"
                    command: root.viewModel.DismissCloseCommand
                }
            }
            ListView {
                id: closeList
                objectName: "closeHeadsets"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(count, root.column.closeRowsShown) * root.column.closeRowHeight
                clip: true
                interactive: count > root.column.closeRowsShown
                boundsBehavior: Flickable.StopAtBounds
                model: root.viewModel.CloseHeadsets
                // Every headset of the close can be reached: the rest scroll.
                ScrollBar.vertical: ScrollBar {
                    objectName: "closeHeadsetsScrollBar"
                    policy: closeList.count > root.column.closeRowsShown ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                delegate: RowLayout {
                    id: row
                    required property TeamCloseHeadsetViewModel item
                    // A dismissed row's headset may be gone before the row is.
                    readonly property string headset: item?.Headset ?? ""
                    readonly property string stateText: item?.State ?? ""
                    readonly property bool failed: item?.IsFailed ?? false
                    readonly property bool finished: item?.IsFinished ?? false
                    width: ListView.view.width - (closeList.count > root.column.closeRowsShown ? 12 : 0)
                    height: root.column.closeRowHeight
                    spacing: 8
                    StyledText {
                        objectName: "closeHeadsetName"
                        Layout.fillWidth: true
                        text: row.headset
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 11
                        color: Theme.textSecondary
                    }
                    StyledText {
                        objectName: "closeHeadsetState"
                        text: row.stateText
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        color: row.failed ? root.column.closeFailed
                             : row.finished ? root.column.closeAnswered : root.column.closePending
                    }
                }
            }
        }
    }
}
