import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The launch configuration tab: connected headsets on the left, the launch
// parameters of the next start on the right.
Item {
    id: root

    // The device panel view model; the hosting panel sets it, otherwise it
    // is taken from the main view model.
    property var viewModel: (typeof mainViewModel !== "undefined" && mainViewModel) ? mainViewModel.DevicePanel : null
    readonly property var vm: viewModel

    // Colours of the console's dark look.
    readonly property color textPrimary: "#FFFFFF"
    readonly property color textSecondary: "#D8E8F8"
    readonly property color textMuted: "#7A8FAF"
    readonly property color labelColor: "#6F87A8"
    readonly property color inputBg: "#0E3A68"
    readonly property color focusBorder: "#2C78AF"
    readonly property color accent: "#08D8B6"
    readonly property string fontFamily: "Inter, Microsoft YaHei UI, Segoe UI"

    implicitWidth: 900
    implicitHeight: 420

    component SectionHeader: Text {
        color: root.textPrimary
        font.family: root.fontFamily
        font.pixelSize: 12
        font.weight: Font.Bold
        bottomPadding: 14
    }

    component FieldLabel: Text {
        color: root.labelColor
        font.family: root.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        bottomPadding: 6
    }

    component StyledButton: Button {
        id: button
        property bool primary: true
        readonly property color normalColor: primary ? "#08D8B6" : "#123C6E"
        readonly property color hoverColor: primary ? "#22EBCB" : "#174B87"
        implicitHeight: 38
        leftPadding: 14
        rightPadding: 14
        topPadding: 8
        bottomPadding: 8
        font.family: root.fontFamily
        font.pixelSize: 13
        font.weight: Font.Bold
        opacity: enabled ? 1.0 : 0.55
        contentItem: Text {
            text: button.text
            font: button.font
            color: button.primary ? "#07233C" : "#D8E8F8"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            implicitHeight: 32
            radius: 4
            color: button.hovered && button.enabled ? button.hoverColor : button.normalColor
        }
    }

    component StyledTextField: TextField {
        id: field
        Layout.fillWidth: true
        implicitHeight: 30
        leftPadding: 10
        rightPadding: 10
        topPadding: 6
        bottomPadding: 6
        color: enabled ? root.textSecondary : root.textMuted
        opacity: enabled ? 1.0 : 0.72
        placeholderTextColor: root.textMuted
        selectionColor: root.focusBorder
        font.family: root.fontFamily
        font.pixelSize: 11
        background: Rectangle {
            implicitHeight: 28
            radius: 3
            color: root.inputBg
            border.width: 1
            border.color: field.activeFocus ? root.focusBorder : root.inputBg
        }
    }

    // A labelled input of the launch parameter form.
    component FormCell: ColumnLayout {
        property alias label: cellLabel.text
        Layout.fillWidth: true
        Layout.preferredHeight: 54
        Layout.maximumHeight: 54
        spacing: 0
        FieldLabel { id: cellLabel }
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
            Layout.alignment: Qt.AlignTop
            spacing: 0

            SectionHeader { text: "设备列表" }
            Item { Layout.preferredHeight: 24 }

            ColumnLayout {
                objectName: "deviceListArea"
                Layout.fillWidth: true
                Layout.preferredHeight: 190
                spacing: 0

                // Column titles above the list, aligned with the row columns.
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 34
                    Text {
                        x: 4 + 12
                        width: 92 - 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "设备序号"
                        color: root.labelColor
                        font.family: root.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                    Text {
                        x: 4 + 92
                        anchors.verticalCenter: parent.verticalCenter
                        text: "设备SN号"
                        color: root.labelColor
                        font.family: root.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }

                ListView {
                    id: deviceList
                    objectName: "deviceList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.vm ? root.vm.Devices : null
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                    delegate: ItemDelegate {
                        id: row
                        required property int index
                        required property var model
                        readonly property var device: model.item
                        readonly property bool selected: device ? device.IsSelected : false
                        width: ListView.view.width
                        height: 36
                        padding: 0
                        hoverEnabled: true
                        onClicked: if (root.vm) root.vm.SelectedDevice = device

                        // The list's own row colour: alternating, then selection and pointer.
                        background: Rectangle {
                            color: row.selected ? "#123C6E"
                                 : row.hovered ? "#174B87"
                                 : (row.index % 2 === 1 ? "#0E3A68" : "#104271")
                        }

                        contentItem: Rectangle {
                            color: row.selected ? "#164F86" : "transparent"
                            border.width: 1
                            border.color: row.selected ? "#8ED8FF" : "#17517E"

                            RowLayout {
                                anchors.fill: parent
                                anchors.margins: 1
                                spacing: 0
                                Rectangle {
                                    Layout.preferredWidth: 4
                                    Layout.fillHeight: true
                                    color: row.selected ? "#08D8B6" : "transparent"
                                }
                                Text {
                                    objectName: "sequenceText"
                                    Layout.preferredWidth: 92
                                    leftPadding: 12
                                    text: row.device ? row.device.SequenceText : ""
                                    color: row.selected ? "#FFFFFF" : "#D8E8F8"
                                    font.family: root.fontFamily
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    verticalAlignment: Text.AlignVCenter
                                }
                                Text {
                                    objectName: "serialText"
                                    Layout.fillWidth: true
                                    text: row.device ? row.device.DeviceSnText : ""
                                    color: row.selected ? "#FFFFFF" : "#D8E8F8"
                                    font.family: root.fontFamily
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    verticalAlignment: Text.AlignVCenter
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
                spacing: 10

                StyledButton {
                    objectName: "startGameButton"
                    text: "启动游戏"
                    primary: true
                    Layout.fillWidth: true
                    enabled: root.vm ? root.vm.StartGameCommand.CanExecute : false
                    onClicked: root.vm.StartGameCommand.Execute()
                }
                StyledButton {
                    objectName: "startTestApkButton"
                    text: "启动QUVAN测试包"
                    primary: false
                    Layout.fillWidth: true
                    enabled: root.vm ? root.vm.StartTestApkCommand.CanExecute : false
                    onClicked: root.vm.StartTestApkCommand.Execute()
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
                    border.color: "#2C78AF"
                    Text {
                        anchors.centerIn: parent
                        text: "i"
                        color: root.textSecondary
                        font.family: root.fontFamily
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
            Layout.alignment: Qt.AlignTop
            spacing: 0

            SectionHeader { text: "启动参数" }

            GridLayout {
                objectName: "launchForm"
                Layout.fillWidth: true
                columns: 2
                rowSpacing: 17
                columnSpacing: 16

                FormCell {
                    label: "昵称"
                    StyledTextField {
                        objectName: "nicknameInput"
                        placeholderText: "玩家昵称"
                        text: root.vm ? root.vm.Nickname : ""
                        onTextEdited: root.vm.Nickname = text
                    }
                }
                FormCell {
                    label: "手机号"
                    StyledTextField {
                        objectName: "phoneInput"
                        placeholderText: "手机号"
                        text: root.vm ? root.vm.Phone : ""
                        onTextEdited: root.vm.Phone = text
                    }
                }
                FormCell {
                    label: "队伍ID"
                    StyledTextField {
                        objectName: "teamIdInput"
                        placeholderText: "1"
                        text: root.vm ? root.vm.TeamId : ""
                        onTextEdited: root.vm.TeamId = text
                    }
                }
                FormCell {
                    label: "队伍人数"
                    StyledTextField {
                        objectName: "teamCountInput"
                        placeholderText: "1"
                        text: root.vm ? root.vm.TeamCount : ""
                        onTextEdited: root.vm.TeamCount = text
                    }
                }
                FormCell {
                    label: "玩家数量"
                    StyledTextField {
                        objectName: "playerCountInput"
                        placeholderText: "1"
                        text: root.vm ? root.vm.TeamCount : ""
                        onTextEdited: root.vm.TeamCount = text
                    }
                }
                FormCell {
                    label: "房间名称"
                    StyledTextField {
                        objectName: "roomNameInput"
                        placeholderText: "Room"
                        text: root.vm ? root.vm.RoomName : ""
                        onTextEdited: root.vm.RoomName = text
                    }
                }
                FormCell {
                    label: "网络角色"
                    ComboBox {
                        id: netRole
                        objectName: "netRoleInput"
                        Layout.fillWidth: true
                        implicitHeight: 30
                        model: ["服务端", "客户端"]
                        currentIndex: root.vm ? root.vm.SelectedNetRoleIndex : 0
                        onActivated: index => root.vm.SelectedNetRoleIndex = index
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 4
                        bottomPadding: 4
                        font.family: root.fontFamily
                        font.pixelSize: 11
                        contentItem: Text {
                            text: netRole.displayText
                            color: root.textSecondary
                            font: netRole.font
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                        indicator: Text {
                            x: netRole.width - width - 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: "▾"
                            color: root.textSecondary
                            font.pixelSize: 11
                        }
                        background: Rectangle {
                            implicitHeight: 28
                            radius: 3
                            color: root.inputBg
                            border.width: 1
                            border.color: netRole.activeFocus ? root.focusBorder : root.inputBg
                        }
                        delegate: ItemDelegate {
                            required property int index
                            required property var modelData
                            width: netRole.width
                            highlighted: netRole.highlightedIndex === index
                            contentItem: Text {
                                text: modelData
                                color: root.textSecondary
                                font: netRole.font
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle { color: highlighted ? "#174B87" : root.inputBg }
                        }
                        popup.background: Rectangle { color: root.inputBg; border.color: root.focusBorder; radius: 3 }
                    }
                }
                FormCell {
                    label: "语言类型"
                    StyledTextField {
                        objectName: "languageTypeInput"
                        placeholderText: "zh"
                        text: root.vm ? root.vm.LanguageType : ""
                        onTextEdited: root.vm.LanguageType = text
                    }
                }
            }
        }
    }
}
