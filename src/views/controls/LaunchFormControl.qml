pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The launch parameters of the next start, and below them the progress of
// the latest start (or how to begin one).
ColumnLayout {
    id: root

    required property LaunchFormViewModel viewModel

    spacing: 0

    function focusTeamId() {
        teamIdInput.forceActiveFocus(Qt.ShortcutFocusReason);
        teamIdInput.selectAll();
    }

    // A labelled input of the launch parameter form.
    component FormCell: ColumnLayout {
        property alias label: cellLabel.text
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.preferredHeight: 54
        Layout.maximumHeight: 54
        spacing: 0
        StyledText {
            id: cellLabel
            styleClass: "label"
            Layout.bottomMargin: bottomMargin
        }
    }

    component FormTextField: StyledTextField {
        Layout.fillWidth: true
    }

    StyledText {
        styleClass: "section-header"
        text: qsTr("启动参数")
        Layout.bottomMargin: bottomMargin
    }

    GridLayout {
        objectName: "launchForm"
        Layout.fillWidth: true
        columns: 2
        rowSpacing: 17
        columnSpacing: 16

        FormCell {
            label: qsTr("昵称")
            FormTextField {
                objectName: "nicknameInput"
                placeholderText: qsTr("玩家昵称")
                text: root.viewModel.Nickname
                onTextEdited: root.viewModel.Nickname = text
            }
        }
        FormCell {
            label: qsTr("手机号")
            FormTextField {
                objectName: "phoneInput"
                placeholderText: qsTr("手机号")
                text: root.viewModel.Phone
                onTextEdited: root.viewModel.Phone = text
            }
        }
        FormCell {
            label: qsTr("队伍ID")
            FormTextField {
                id: teamIdInput
                objectName: "teamIdInput"
                placeholderText: "1"
                text: root.viewModel.TeamId
                onTextEdited: root.viewModel.TeamId = text
                // Enter starts, through the same questions as the button.
                onAccepted: if (root.viewModel.StartGameCommand.CanExecute) root.viewModel.StartGameCommand.Execute()
            }
        }
        FormCell {
            label: qsTr("队伍人数")
            FormTextField {
                objectName: "teamCountInput"
                placeholderText: "1"
                text: root.viewModel.TeamCount
                onTextEdited: root.viewModel.TeamCount = text
            }
        }
        FormCell {
            label: qsTr("玩家数量")
            FormTextField {
                objectName: "playerCountInput"
                placeholderText: "1"
                text: root.viewModel.TeamCount
                onTextEdited: root.viewModel.TeamCount = text
            }
        }
        FormCell {
            label: qsTr("房间名称")
            FormTextField {
                objectName: "roomNameInput"
                placeholderText: "Room"
                text: root.viewModel.RoomName
                onTextEdited: root.viewModel.RoomName = text
            }
        }
        FormCell {
            label: qsTr("网络角色")
            StyledComboBox {
                objectName: "netRoleInput"
                Layout.fillWidth: true
                model: [qsTr("服务端"), qsTr("客户端")]
                currentIndex: root.viewModel.SelectedNetRoleIndex
                onActivated: index => root.viewModel.SelectedNetRoleIndex = index
            }
        }
        FormCell {
            label: qsTr("语言类型")
            FormTextField {
                objectName: "languageTypeInput"
                placeholderText: "zh"
                text: root.viewModel.LanguageType
                onTextEdited: root.viewModel.LanguageType = text
            }
        }
    }

    Item { Layout.preferredHeight: 24 }

    StartProgressControl {
        objectName: "startProgress"
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: root.viewModel.StartProgress.IsShown
        viewModel: root.viewModel.StartProgress
    }

    // Before the first start: what the area below the form is for.
    StyledText {
        objectName: "startHint"
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: !root.viewModel.StartProgress.IsShown
        styleClass: "hint"
        verticalAlignment: Text.AlignTop
        text: qsTr("在左侧选择设备（按住 Ctrl 或 Shift 可多选）后按“启动游戏”，启动进度将显示在这里。")
    }
}
