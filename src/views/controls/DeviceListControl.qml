pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The connected headsets, one row each, as tall as the space it is given:
// what each is doing (free, starting, in a team, lost) and its battery.
// Ctrl-click and Shift-click choose several; one button chooses every free
// headset charged at least to the list's threshold. A row whose headset an open
// alert concerns carries a "!" marker; a headset that left while alerted
// stays, greyed and marked as lost. With no headset the list says what it
// waits for.
ColumnLayout {
    id: root

    required property DeviceListViewModel viewModel
    readonly property int stateColumnWidth: 86

    spacing: 0

    function takeKeyboard() {
        deviceList.forceActiveFocus(Qt.ShortcutFocusReason);
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        StyledText {
            styleClass: "section-header"
            text: qsTr("设备列表")
            Layout.bottomMargin: bottomMargin
            Layout.fillWidth: true
        }
        StyledButton {
            objectName: "chooseFreeButton"
            styleClass: "secondary"
            Layout.preferredHeight: 28
            text: qsTr("选择空闲设备（≥%1%，%2 台）").arg(root.viewModel.FreeBatteryThreshold)
                                                   .arg(root.viewModel.FreeChargedCount)
            enabled: root.viewModel.FreeChargedCount > 0
            onClicked: root.viewModel.ChooseFreeCharged()
        }
    }
    Item { Layout.preferredHeight: 16 }

    // Column titles, aligned with the columns of the rows below.
    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 34
        StyledText {
            styleClass: "label"
            x: 4 + 12
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("设备序号")
        }
        StyledText {
            styleClass: "label"
            x: 4 + 92
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("设备SN号")
        }
        StyledText {
            styleClass: "label"
            x: parent.width - Theme.batteryColumnWidth - root.stateColumnWidth
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("状态")
        }
        StyledText {
            styleClass: "label"
            x: parent.width - Theme.batteryColumnWidth
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("电量")
        }
    }

    ListView {
        id: deviceList
        objectName: "deviceList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        // At least four rows, however small the window.
        Layout.minimumHeight: 4 * 36 + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.viewModel.Devices
        // Tab reaches the list; the arrow keys move along it and Space
        // chooses the current headset (with Ctrl added to the others, with
        // Shift the range up to it), as a click with those keys does.
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Keys.onSpacePressed: event => chooseCurrent(event.modifiers)
        function chooseCurrent(modifiers: int) {
            const device = root.viewModel.Devices.item(currentIndex) as DeviceItemViewModel;
            if (device && !device.IsLost)
                root.viewModel.ClickRow(device, modifiers);
        }
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: StyledListItem {
            id: row
            required property int index
            required property DeviceItemViewModel item
            // A headset that leaves the list may be gone before its row is,
            // so each value falls back to a plain one.
            readonly property DeviceItemViewModel device: item
            readonly property int percent: device?.BatteryPercent ?? -1
            readonly property color levelColor: (device?.IsBatteryLow ?? false) ? Theme.warningColor
                                                                                : Theme.accentColor
            readonly property bool selected: device?.IsSelected ?? false
            readonly property bool stale: device?.IsStale ?? false
            readonly property bool lost: device?.IsLost ?? false
            readonly property int activity: device?.Activity ?? 0
            listClass: "device-list"
            rowIndex: index
            isSelected: selected
            width: ListView.view.width
            height: 36
            hoverEnabled: !lost
            // The current row has the keyboard: Space chooses through the
            // list, not as the row's own press.
            Keys.onSpacePressed: event => deviceList.chooseCurrent(event.modifiers)
            // Ctrl-click and Shift-click choose several headsets for one start;
            // a lost headset cannot be chosen.
            MouseArea {
                objectName: "rowClickArea"
                anchors.fill: parent
                z: 1
                enabled: !row.lost
                onClicked: mouse => {
                    deviceList.currentIndex = row.index;
                    deviceList.forceActiveFocus(Qt.MouseFocusReason);
                    root.viewModel.ClickRow(row.device, mouse.modifiers);
                }
            }
            // The row the arrow keys are on, while the list has the keyboard.
            Rectangle {
                objectName: "keyboardCurrent"
                anchors.fill: parent
                z: 2
                visible: row.ListView.isCurrentItem && deviceList.activeFocus
                color: "transparent"
                border.width: Theme.focusRing.width
                border.color: Theme.focusRing.color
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
                        text: row.device?.SequenceText ?? ""
                        color: Converters.BoolToColor(row.selected, "#FFFFFF|#D8E8F8")
                        font.weight: Font.DemiBold
                        verticalAlignment: Text.AlignVCenter
                        opacity: row.lost ? Theme.staleOpacity : 1
                    }
                    StyledText {
                        objectName: "serialText"
                        Layout.fillWidth: true
                        text: row.device?.DeviceSnText ?? ""
                        color: Converters.BoolToColor(row.selected, "#FFFFFF|#D8E8F8")
                        font.weight: Font.DemiBold
                        font.strikeout: row.lost
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        opacity: row.stale || row.lost ? Theme.staleOpacity : 1
                    }
                    // What the headset is doing; a lost one says so in the battery's place.
                    StyledText {
                        objectName: "activityText"
                        Layout.preferredWidth: root.stateColumnWidth
                        Layout.maximumWidth: root.stateColumnWidth
                        visible: !row.lost
                        text: row.activity === DeviceItemViewModel.Playing ? qsTr("队伍 %1").arg(row.device?.TeamId ?? "")
                            : row.activity === DeviceItemViewModel.Starting ? qsTr("启动中 %1").arg(row.device?.TeamId ?? "")
                            : row.activity === DeviceItemViewModel.Closing ? qsTr("关闭中")
                            : qsTr("空闲")
                        color: row.activity === DeviceItemViewModel.Playing ? Theme.playingColor
                             : row.activity === DeviceItemViewModel.Starting
                               || row.activity === DeviceItemViewModel.Closing ? Theme.startingColor
                             : Theme.accentColor
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                    // An open alert concerns this headset.
                    Rectangle {
                        objectName: "alertMarker"
                        visible: row.device?.HasOpenAlert ?? false
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        Layout.rightMargin: 8
                        Layout.alignment: Qt.AlignVCenter
                        radius: 8
                        color: Theme.warningColor
                        StyledText {
                            anchors.centerIn: parent
                            text: "!"
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            color: Theme.textPrimary
                        }
                    }
                    // A headset that left shows so instead of its battery.
                    StyledText {
                        objectName: "lostText"
                        visible: row.lost
                        Layout.preferredWidth: Theme.batteryColumnWidth
                        Layout.maximumWidth: Theme.batteryColumnWidth
                        text: qsTr("已断开")
                        color: Theme.warningColor
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        verticalAlignment: Text.AlignVCenter
                    }
                    // A headset that went silent shows for how long instead of its battery.
                    StyledText {
                        objectName: "silentText"
                        visible: row.stale && !row.lost
                        Layout.preferredWidth: Theme.batteryColumnWidth
                        Layout.maximumWidth: Theme.batteryColumnWidth
                        text: qsTr("静默 %1 秒").arg(row.device?.SilentSeconds ?? 0)
                        color: Theme.warningColor
                        font.pixelSize: 11
                        verticalAlignment: Text.AlignVCenter
                    }
                    Item {
                        objectName: "batteryCell"
                        visible: !row.stale && !row.lost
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
                                visible: row.device?.IsCharging === true
                                text: qsTr("充电")
                                color: Theme.accentColor
                                font.pixelSize: 10
                            }
                        }
                    }
                }
            }
        }

        // No headset yet: where they connect, so the operator can check the
        // headsets' network settings against it.
        Column {
            objectName: "emptyDeviceList"
            visible: deviceList.count === 0
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8

            StyledText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("等待头显连接")
                font.pixelSize: 14
                font.weight: Font.Bold
                color: Theme.textSecondary
            }
            StyledText {
                objectName: "headsetPortText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                styleClass: "hint"
                text: qsTr("头显连接本机的 %1 端口").arg(root.viewModel.HeadsetPort)
            }
            StyledText {
                objectName: "localAddressesText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                styleClass: "hint"
                text: root.viewModel.LocalAddressesText.length > 0
                      ? qsTr("本机地址：%1").arg(root.viewModel.LocalAddressesText)
                      : qsTr("本机没有可用的 IPv4 地址，请检查网线或无线网络")
            }
        }
    }
}
