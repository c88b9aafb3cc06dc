import QtQuick
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The chosen team: content, name, progress, time and members, and the
// control commands sent to the content's bridge for it.
Rectangle {
    id: root
    objectName: "teamDetailPanel"

    required property TeamDetailViewModel viewModel

    visible: viewModel.IsVisible
    color: Theme.teamDetailBg
    implicitWidth: 358
    implicitHeight: content.implicitHeight + 16 + 1

    // The top border line.
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.panelStroke
    }

    component InfoLabel: StyledText {
        styleClass: "label"
        Layout.bottomMargin: bottomMargin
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
        Layout.preferredHeight: 34
        leftPadding: 4
        rightPadding: 4
    }

    ColumnLayout {
        id: content
        y: 16 + 1
        width: parent.width
        spacing: 16

        GridLayout {
            objectName: "teamInfo"
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 0
            rowSpacing: 0

            InfoLabel { text: "内容名" }
            InfoValue { objectName: "contentNameValue"; text: root.viewModel.ContentName }
            InfoLabel { text: "队伍名" }
            InfoValue { objectName: "teamNameValue"; text: root.viewModel.TeamName }
            InfoLabel { text: "内容进度" }
            InfoValue { objectName: "teamStageValue"; text: root.viewModel.TeamStage }
            InfoLabel { text: "区域时间" }
            InfoValue { objectName: "teamProcessValue"; text: root.viewModel.TeamProcess }
            InfoLabel { text: "成员信息" }
            InfoValue {
                objectName: "teamMembersValue"
                text: root.viewModel.TeamMembers
                elide: Text.ElideNone
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 4
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0

            StyledText {
                styleClass: "section-header"
                text: "播控指令"
                Layout.bottomMargin: bottomMargin
            }

            GridLayout {
                objectName: "commandGrid"
                Layout.fillWidth: true
                columns: 4
                columnSpacing: 8
                rowSpacing: 8

                CommandButton {
                    objectName: "playButton"
                    text: "开始放映"
                    styleClass: "primary"
                    command: root.viewModel.PlayCommand
                }
                CommandButton {
                    objectName: "pauseButton"
                    text: "暂停"
                    styleClass: "secondary"
                    command: root.viewModel.PauseCommand
                }
                CommandButton {
                    objectName: "resumeButton"
                    text: "恢复"
                    styleClass: "secondary"
                    command: root.viewModel.ResumeCommand
                }
                CommandButton {
                    objectName: "closeButton"
                    text: "结束"
                    styleClass: "danger"
                    command: root.viewModel.CloseCommand
                }
                StyledComboBox {
                    objectName: "stageBox"
                    // Stage and area names are longer than the quarter-width field.
                    popup.width: Math.max(width, 220)
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 34
                    model: root.viewModel.Stages
                    currentIndex: root.viewModel.SelectedStageIndex
                    onActivated: index => root.viewModel.SelectedStageIndex = index
                }
                StyledComboBox {
                    objectName: "areaBox"
                    // Stage and area names are longer than the quarter-width field.
                    popup.width: Math.max(width, 220)
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 34
                    model: root.viewModel.Areas
                    currentIndex: root.viewModel.SelectedAreaIndex
                    onActivated: index => root.viewModel.SelectedAreaIndex = index
                }
                CommandButton {
                    objectName: "seekButton"
                    text: "跳关"
                    styleClass: "secondary"
                    command: root.viewModel.SeekCommand
                }
                CommandButton {
                    objectName: "setHeightButton"
                    text: "重置身高"
                    styleClass: "secondary"
                    command: root.viewModel.SetHeightCommand
                }
            }
        }
    }
}
