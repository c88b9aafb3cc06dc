pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The launch configuration tab: connected headsets on the left, the launch
// parameters of the next start on the right.
Item {
    id: root

    // The device panel view model; the hosting panel sets it, otherwise it
    // is taken from the main view model.
    required property DevicePanelViewModel viewModel

    implicitWidth: 900
    implicitHeight: 420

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

    GridLayout {
        anchors.fill: parent
        anchors.margins: 18
        columns: 3
        columnSpacing: 0
        rowSpacing: 0

        // ---- left column: the headsets ----
        ColumnLayout {
            Layout.preferredWidth: 380
            Layout.maximumWidth: 380
            Layout.fillHeight: false
            Layout.alignment: Qt.AlignTop
            spacing: 0

            StyledText {
                styleClass: "section-header"
                text: "设备列表"
                Layout.bottomMargin: bottomMargin
            }
            Item { Layout.preferredHeight: 24 }

            ColumnLayout {
                objectName: "deviceListArea"
                Layout.fillWidth: true
                Layout.preferredHeight: 190
                Layout.maximumHeight: 190
                spacing: 0

                // Column titles, aligned with the columns of the rows below.
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 34
                    StyledText {
                        styleClass: "label"
                        x: 4 + 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "设备序号"
                    }
                    StyledText {
                        styleClass: "label"
                        x: 4 + 92
                        anchors.verticalCenter: parent.verticalCenter
                        text: "设备SN号"
                    }
                    StyledText {
                        styleClass: "label"
                        x: parent.width - Theme.batteryColumnWidth
                        anchors.verticalCenter: parent.verticalCenter
                        text: "电量"
                    }
                }

                ListView {
                    id: deviceList
                    objectName: "deviceList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.viewModel.Devices
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                    delegate: StyledListItem {
                        id: row
                        required property int index
                        required property DeviceItemViewModel item
                        readonly property DeviceItemViewModel device: item
                        readonly property int percent: device.BatteryPercent
                        readonly property color levelColor: device.IsBatteryLow ? Theme.warningColor
                                                                                : Theme.accentColor
                        readonly property bool selected: device.IsSelected
                        readonly property bool stale: device.IsStale
                        listClass: "device-list"
                        rowIndex: index
                        isSelected: selected
                        width: ListView.view.width
                        height: 36
                        // Ctrl-click and Shift-click choose several headsets for one start.
                        MouseArea {
                            objectName: "rowClickArea"
                            anchors.fill: parent
                            z: 1
                            onClicked: mouse => root.viewModel.ClickRow(row.device, mouse.modifiers)
                        }

                        contentItem: Rectangle {
                            color: Converters.BoolToColor(row.selected, "#164F86|Transparent")
                            border.width: 1
                            border.color: Converters.BoolToColor(row.selected, "#8ED8FF|#17517E")

                            RowLayout {
                                anchors.fill: parent
                                anchors.margins: 1
                                spacing: 0
                                Rectangle {
                                    Layout.preferredWidth: 4
                                    Layout.fillHeight: true
                                    color: Converters.BoolToColor(row.selected, "#08D8B6|Transparent")
                                }
                                StyledText {
                                    objectName: "sequenceText"
                                    Layout.preferredWidth: 92
                                    leftPadding: 12
                                    text: row.device.SequenceText
                                    color: Converters.BoolToColor(row.selected, "#FFFFFF|#D8E8F8")
                                    font.weight: Font.DemiBold
                                    verticalAlignment: Text.AlignVCenter
                                }
                                StyledText {
                                    objectName: "serialText"
                                    Layout.fillWidth: true
                                    text: row.device.DeviceSnText
                                    color: Converters.BoolToColor(row.selected, "#FFFFFF|#D8E8F8")
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    verticalAlignment: Text.AlignVCenter
                                    opacity: row.stale ? Theme.staleOpacity : 1
                                }
                                // A headset that went silent shows for how long instead of its battery.
                                StyledText {
                                    objectName: "silentText"
                                    visible: row.stale
                                    Layout.preferredWidth: Theme.batteryColumnWidth
                                    Layout.maximumWidth: Theme.batteryColumnWidth
                                    text: "静默 " + (row.device.SilentSeconds) + " 秒"
                                    color: Theme.warningColor
                                    font.pixelSize: 11
                                    verticalAlignment: Text.AlignVCenter
                                }
                                Item {
                                    objectName: "batteryCell"
                                    visible: !row.stale
                                    Layout.preferredWidth: Theme.batteryColumnWidth
                                    Layout.maximumWidth: Theme.batteryColumnWidth
                                    Layout.fillHeight: true
                                    Row {
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 5
                                        // The small bar: its fill follows the level.
                                        Rectangle {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 24
                                            height: 10
                                            color: "transparent"
                                            border.width: 1
                                            border.color: Theme.textMuted
                                            radius: 2
                                            Rectangle {
                                                objectName: "batteryFill"
                                                x: 2
                                                y: 2
                                                height: parent.height - 4
                                                width: Math.max(0, row.percent) / 100 * (parent.width - 4)
                                                color: row.levelColor
                                            }
                                        }
                                        StyledText {
                                            objectName: "batteryText"
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: row.percent >= 0 ? row.percent + "%" : "--"
                                            color: row.levelColor
                                            font.pixelSize: 11
                                            font.weight: Font.DemiBold
                                        }
                                        StyledText {
                                            objectName: "chargingMark"
                                            anchors.verticalCenter: parent.verticalCenter
                                            visible: row.device.IsCharging === true
                                            text: "充电"
                                            color: Theme.accentColor
                                            font.pixelSize: 10
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item { Layout.preferredHeight: 15 }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 38
                Layout.maximumHeight: 38
                spacing: 10

                StyledButton {
                    objectName: "startGameButton"
                    styleClass: "primary"
                    text: "启动游戏"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    command: root.viewModel.StartGameCommand
                    enabled: command.CanExecute
                }
                StyledButton {
                    objectName: "startTestApkButton"
                    styleClass: "secondary"
                    text: "启动QUVAN测试包"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    command: root.viewModel.StartTestApkCommand
                    enabled: command.CanExecute
                }
                // The "i" badge explaining what the test package is for.
                Rectangle {
                    objectName: "testApkInfoBadge"
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    Layout.alignment: Qt.AlignVCenter
                    radius: 9
                    color: "#123C6E"
                    border.width: 1
                    border.color: Theme.focusBorder
                    StyledText {
                        anchors.centerIn: parent
                        text: "i"
                        color: Theme.textSecondary
                        font.pixelSize: 11
                        font.weight: Font.Bold
                    }
                    HoverHandler { id: badgeHover }
                    ToolTip.visible: badgeHover.hovered
                    ToolTip.delay: 300
                    ToolTip.text: "头显安装【QUVAN模拟测试包】后可启动，用于测试验证跨内容玩家位置同步是否正确"
                }
            }
        }

        Item { Layout.preferredWidth: 32 }

        // ---- right column: the launch parameters ----
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.alignment: Qt.AlignTop
            spacing: 0

            StyledText {
                styleClass: "section-header"
                text: "启动参数"
                Layout.bottomMargin: bottomMargin
            }

            GridLayout {
                objectName: "launchForm"
                Layout.fillWidth: true
                columns: 2
                rowSpacing: 17
                columnSpacing: 16

                FormCell {
                    label: "昵称"
                    FormTextField {
                        objectName: "nicknameInput"
                        placeholderText: "玩家昵称"
                        text: root.viewModel.Nickname
                        onTextEdited: root.viewModel.Nickname = text
                    }
                }
                FormCell {
                    label: "手机号"
                    FormTextField {
                        objectName: "phoneInput"
                        placeholderText: "手机号"
                        text: root.viewModel.Phone
                        onTextEdited: root.viewModel.Phone = text
                    }
                }
                FormCell {
                    label: "队伍ID"
                    FormTextField {
                        objectName: "teamIdInput"
                        placeholderText: "1"
                        text: root.viewModel.TeamId
                        onTextEdited: root.viewModel.TeamId = text
                    }
                }
                FormCell {
                    label: "队伍人数"
                    FormTextField {
                        objectName: "teamCountInput"
                        placeholderText: "1"
                        text: root.viewModel.TeamCount
                        onTextEdited: root.viewModel.TeamCount = text
                    }
                }
                FormCell {
                    label: "玩家数量"
                    FormTextField {
                        objectName: "playerCountInput"
                        placeholderText: "1"
                        text: root.viewModel.TeamCount
                        onTextEdited: root.viewModel.TeamCount = text
                    }
                }
                FormCell {
                    label: "房间名称"
                    FormTextField {
                        objectName: "roomNameInput"
                        placeholderText: "Room"
                        text: root.viewModel.RoomName
                        onTextEdited: root.viewModel.RoomName = text
                    }
                }
                FormCell {
                    label: "网络角色"
                    StyledComboBox {
                        objectName: "netRoleInput"
                        Layout.fillWidth: true
                        model: ["服务端", "客户端"]
                        currentIndex: root.viewModel.SelectedNetRoleIndex
                        onActivated: index => root.viewModel.SelectedNetRoleIndex = index
                    }
                }
                FormCell {
                    label: "语言类型"
                    FormTextField {
                        objectName: "languageTypeInput"
                        placeholderText: "zh"
                        text: root.viewModel.LanguageType
                        onTextEdited: root.viewModel.LanguageType = text
                    }
                }
            }
        }
    }
}
