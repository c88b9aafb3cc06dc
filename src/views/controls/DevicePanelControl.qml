pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The launch configuration tab: the connected headsets on the left with the
// start buttons below them, the launch parameters and the start's progress
// on the right. Both columns grow with the window.
Item {
    id: root

    required property DevicePanelViewModel viewModel
    readonly property LaunchFormViewModel launchForm: viewModel.LaunchForm

    implicitWidth: 900
    implicitHeight: 420

    // Where the window's shortcuts put the keyboard.
    function focusDevices() {
        deviceListArea.takeKeyboard();
    }
    function focusTeamId() {
        launchFormArea.focusTeamId();
    }
    // Narrower than this, the headsets' column gives room to the launch fields.
    readonly property bool narrow: width < 760

    RowLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 0

        // ---- left column: the headsets ----
        ColumnLayout {
            Layout.preferredWidth: root.narrow ? 320 : 380
            Layout.minimumWidth: root.narrow ? 320 : 380
            Layout.maximumWidth: root.narrow ? 320 : 380
            Layout.fillHeight: true
            spacing: 0

            DeviceListControl {
                id: deviceListArea
                objectName: "deviceListArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                viewModel: root.viewModel.DeviceList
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
                    text: qsTr("启动游戏")
                    Layout.fillWidth: true
                    Layout.preferredWidth: implicitWidth
                    Layout.minimumWidth: implicitWidth
                    leftPadding: root.narrow ? 10 : Theme.button.paddingH
                    rightPadding: leftPadding
                    Layout.fillHeight: true
                    command: root.launchForm.StartGameCommand
                    enabled: command.CanExecute
                }
                StyledButton {
                    objectName: "startTestApkButton"
                    styleClass: "secondary"
                    text: qsTr("启动QUVAN测试包")
                    Layout.fillWidth: true
                    // Its whole name, even where the column is narrow.
                    Layout.preferredWidth: implicitWidth
                    Layout.minimumWidth: implicitWidth
                    leftPadding: root.narrow ? 10 : Theme.button.paddingH
                    rightPadding: leftPadding
                    Layout.fillHeight: true
                    command: root.launchForm.StartTestApkCommand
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
                    ToolTip.text: qsTr("头显安装【QUVAN模拟测试包】后可启动，用于测试验证跨内容玩家位置同步是否正确")
                }
            }
        }

        Item { Layout.preferredWidth: root.narrow ? 20 : 32 }

        // ---- right column: the launch parameters and the start's progress ----
        LaunchFormControl {
            id: launchFormArea
            Layout.fillWidth: true
            // The rest of the width, whatever its texts would like.
            Layout.preferredWidth: 0
            Layout.fillHeight: true
            viewModel: root.launchForm
        }
    }
}
