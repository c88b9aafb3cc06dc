import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Quvan
import Quvan.ViewModels

// The operator's single window: header with the bridge indicator, the team
// column, the launch configuration and map tabs, and the overlays on top.
ApplicationWindow {
    id: window
    required property MainViewModel viewModel

    title: qsTr("QUVAN播控模拟器")
    width: 1295
    height: 823
    minimumWidth: 1024
    minimumHeight: 700
    visible: true
    color: Theme.primaryBg
    font.family: Theme.fontFamily

    // What the toolkit draws in its own colours, above all its file dialog,
    // takes the console's dark look rather than its light default.
    palette.window: Theme.overlayBg
    palette.windowText: Theme.textSecondary
    palette.base: Theme.inputBg
    palette.alternateBase: Theme.panelBg
    palette.text: Theme.textSecondary
    palette.button: Theme.buttonClasses["secondary"].background
    palette.buttonText: Theme.textSecondary
    palette.light: Theme.headerBg
    palette.midlight: Theme.pillBg
    palette.highlight: Theme.focusBorder
    palette.highlightedText: Theme.textPrimary
    palette.placeholderText: Theme.textMuted

    Component.onCompleted: {
        x = Screen.virtualX + Math.max(0, (Screen.width - width) / 2);
        y = Screen.virtualY + Math.max(0, (Screen.height - height) / 2);
    }

    // Below the default size the margins and the team column narrow, so
    // that the tabs, the start buttons and the launch fields keep their room.
    readonly property bool compact: width < 1180 || height < 760

    // The list of keys ("?" or F1) is the window's own state, not a panel's.
    property bool shortcutsShown: false
    // A question waits for its answer before any other key acts.
    readonly property bool questionOpen: viewModel.ConfirmDialog.IsVisible
    readonly property bool overlayOpen: questionOpen || shortcutsShown || viewModel.Log.IsVisible
                                        || viewModel.SessionHistory.IsVisible || viewModel.Config.IsVisible
                                        || viewModel.Alerts.IsVisible

    function runIfPossible(command: Command) {
        if (command.CanExecute)
            command.Execute();
    }
    function showLaunchTab() {
        if (!viewModel.IsLaunchConfigTabSelected)
            viewModel.ShowLaunchConfigTabCommand.Execute();
    }

    // The window's shortcuts; the "?" list shows them with what they do.
    Shortcut {
        id: shortcutsKey
        sequence: "?"
        enabled: !window.questionOpen
        onActivated: window.shortcutsShown = !window.shortcutsShown
    }
    Shortcut {
        id: helpKey
        sequence: StandardKey.HelpContents // qmllint disable unqualified
        enabled: !window.questionOpen
        onActivated: window.shortcutsShown = !window.shortcutsShown
    }
    Shortcut {
        id: launchTabKey
        sequence: "Ctrl+1"
        enabled: !window.overlayOpen
        onActivated: window.showLaunchTab()
    }
    Shortcut {
        id: mapTabKey
        sequence: "Ctrl+2"
        enabled: !window.overlayOpen
        onActivated: window.viewModel.ShowMapTabCommand.Execute()
    }
    Shortcut {
        id: devicesKey
        sequence: "Ctrl+D"
        enabled: !window.overlayOpen
        onActivated: {
            window.showLaunchTab();
            devicePanel.focusDevices();
        }
    }
    Shortcut {
        id: teamIdKey
        sequence: "Ctrl+I"
        enabled: !window.overlayOpen
        onActivated: {
            window.showLaunchTab();
            devicePanel.focusTeamId();
        }
    }
    Shortcut {
        id: startKey
        sequence: "Ctrl+Return"
        enabled: !window.overlayOpen
        onActivated: window.runIfPossible(window.viewModel.DevicePanel.LaunchForm.StartGameCommand)
    }
    Shortcut {
        sequence: "Ctrl+Enter"
        enabled: !window.overlayOpen
        onActivated: window.runIfPossible(window.viewModel.DevicePanel.LaunchForm.StartGameCommand)
    }
    Shortcut {
        id: teamsKey
        sequence: "Ctrl+T"
        enabled: !window.overlayOpen
        onActivated: teamList.focusCards()
    }
    Shortcut {
        id: endTeamKey
        sequence: "Ctrl+E"
        enabled: !window.overlayOpen
        onActivated: window.runIfPossible(window.viewModel.TeamDetail.RequestCloseCommand)
    }
    Shortcut {
        id: alertsKey
        sequence: "Alt+A"
        enabled: !window.questionOpen
        onActivated: window.viewModel.Alerts.ToggleCommand.Execute()
    }
    Shortcut {
        id: acknowledgeAllKey
        sequence: "Ctrl+Shift+A"
        enabled: !window.questionOpen
        onActivated: window.runIfPossible(window.viewModel.Alerts.AcknowledgeAllCommand)
    }
    Shortcut {
        id: configKey
        sequence: "Alt+C"
        enabled: !window.questionOpen
        onActivated: window.viewModel.ToggleConfigCommand.Execute()
    }
    Shortcut {
        id: preferencesKey
        sequence: StandardKey.Preferences // qmllint disable unqualified
        enabled: !window.questionOpen
        onActivated: window.viewModel.ToggleConfigCommand.Execute()
    }
    // Tab and Shift-Tab stay inside the overlay that has the keyboard. The
    // toolkit moves focus along the whole window's chain before an overlay
    // sees the key, so while one is open the window takes these keys first.
    function keyboardOverlay(): OverlayScrim {
        // Topmost first: later overlays are drawn above earlier ones.
        const hosts = [shortcutListHost, alertsHost, configHost, sessionHistoryHost, logHost, confirmHost];
        let top = null;
        for (let i = 0; i < hosts.length; ++i) {
            const overlay = hosts[i].item as OverlayScrim;
            if (!overlay || !overlay.visible)
                continue;
            if (activeFocusItem && overlay.contains(activeFocusItem))
                return overlay;
            if (!top)
                top = overlay;
        }
        return top;
    }
    Shortcut {
        sequence: "Tab"
        enabled: window.overlayOpen
        onActivated: window.keyboardOverlay()?.moveFocus(true)
    }
    Shortcut {
        sequences: ["Shift+Tab", "Backtab", "Shift+Backtab"]
        enabled: window.overlayOpen
        onActivated: window.keyboardOverlay()?.moveFocus(false)
    }
    Shortcut {
        id: historyKey
        sequence: "Alt+H"
        enabled: !window.questionOpen
        onActivated: window.viewModel.ToggleSessionHistoryCommand.Execute()
    }
    Shortcut {
        id: logKey
        sequence: "Alt+L"
        enabled: !window.questionOpen
        onActivated: window.viewModel.ToggleLogCommand.Execute()
    }
    // Two keys for one action; a standard key the platform lacks is left out.
    function either(first: string, second: string): string {
        return second.length > 0 && second !== first ? first + " / " + second : first;
    }
    readonly property var shortcutEntries: [
        { keys: window.either(shortcutsKey.nativeText, helpKey.nativeText),
          action: qsTr("显示或关闭本列表") },
        { keys: launchTabKey.nativeText, action: qsTr("“启播配置”页") },
        { keys: mapTabKey.nativeText, action: qsTr("“大空间地图定位”页") },
        { keys: devicesKey.nativeText, action: qsTr("到设备列表（方向键移动，空格选择，Ctrl+空格加选，Shift+空格连选）") },
        { keys: teamIdKey.nativeText, action: qsTr("到“队伍ID”") },
        { keys: startKey.nativeText, action: qsTr("启动游戏") },
        { keys: teamsKey.nativeText, action: qsTr("到场馆队伍（方向键移动，空格选择队伍）") },
        { keys: endTeamKey.nativeText, action: qsTr("结束所选队伍（先询问）") },
        { keys: alertsKey.nativeText, action: qsTr("打开或关闭提醒列表（空格确认当前提醒）") },
        { keys: acknowledgeAllKey.nativeText, action: qsTr("全部确认提醒") },
        { keys: window.either(configKey.nativeText, preferencesKey.nativeText),
          action: qsTr("打开或关闭配置") },
        { keys: historyKey.nativeText, action: qsTr("打开或关闭场次记录") },
        { keys: logKey.nativeText, action: qsTr("打开或关闭日志") },
        { keys: "Tab / Shift+Tab", action: qsTr("下一个 / 上一个控件（对话框和面板内循环）") },
        { keys: qsTr("空格 / Enter"), action: qsTr("按下当前按钮；对话框中 Enter 为默认按钮") },
        { keys: "Esc", action: qsTr("取消对话框，关闭面板") }
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: logo and title, the bridge connection pill, the overlay buttons.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 62
            color: Theme.headerBg

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                spacing: 0

                Row {
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 12
                    Image {
                        width: 35
                        height: 35
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/assets/logo.png"
                        sourceSize.width: 35
                        sourceSize.height: 35
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        StyledText {
                            text: qsTr("QUVAN播控模拟器")
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: Theme.textPrimary
                        }
                        StyledText {
                            text: "LBE Developer Broadcast Simulator"
                            font.pixelSize: 10
                            color: Theme.textMuted
                        }
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Rectangle {
                        id: connectionPill
                        anchors.centerIn: parent
                        color: Theme.pillBg
                        radius: 12
                        implicitWidth: connectionRow.implicitWidth + 28
                        implicitHeight: connectionRow.implicitHeight + 10
                        Row {
                            id: connectionRow
                            anchors.centerIn: parent
                            spacing: 8
                            Rectangle {
                                objectName: "connectionDot"
                                width: 8
                                height: 8
                                radius: 4
                                anchors.verticalCenter: parent.verticalCenter
                                color: window.viewModel.IsConnected && window.viewModel.IsBridgeDataUndecodable
                                       ? Theme.cautionColor
                                       : Converters.ConnectionStatusToColor(window.viewModel.IsConnected)
                            }
                            StyledText {
                                text: qsTr("桥接服务器")
                                font.pixelSize: 12
                                font.weight: Font.Bold
                                color: Theme.textSecondary
                            }
                            // Connected, yet what the bridge sends cannot be decoded:
                            // the teams it reports are not shown.
                            StyledText {
                                objectName: "bridgeDataWarning"
                                visible: window.viewModel.IsConnected && window.viewModel.IsBridgeDataUndecodable
                                text: qsTr("数据无法解析")
                                font.pixelSize: 12
                                font.weight: Font.Bold
                                color: Theme.cautionColor
                            }
                        }
                    }
                    // While the map replays a session it says so, plainly.
                    StyledText {
                        objectName: "replayBanner"
                        anchors.left: connectionPill.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: window.viewModel.Replay.IsActive
                        text: qsTr("回放 %1 · 非实时画面").arg(window.viewModel.Replay.MomentText)
                        color: Theme.warningColor
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                }

                Row {
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 10
                    // Open alerts, counted on either tab; opens their list.
                    AlertIndicator {
                        objectName: "alertsButton"
                        viewModel: window.viewModel.Alerts
                    }
                    StyledButton {
                        objectName: "configButton"
                        width: Math.max(57, implicitWidth)
                        text: qsTr("配置")
                        styleClass: "secondary"
                        command: window.viewModel.ToggleConfigCommand
                    }
                    StyledButton {
                        objectName: "sessionHistoryButton"
                        text: qsTr("场次记录")
                        styleClass: "secondary"
                        command: window.viewModel.ToggleSessionHistoryCommand
                    }
                    StyledButton {
                        objectName: "logButton"
                        width: Math.max(57, implicitWidth)
                        text: qsTr("日志")
                        styleClass: "secondary"
                        command: window.viewModel.ToggleLogCommand
                    }
                }
            }
        }

        // Body: the team column and the tabbed card.
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.topMargin: window.compact ? 12 : 18
            Layout.rightMargin: window.compact ? 16 : 40
            // As far from the bottom as from the header: the room goes to
            // the team cards and the launch panel.
            Layout.bottomMargin: window.compact ? 12 : 18
            spacing: 0

            Card {
                styleClass: "panel"
                padding: 14
                Layout.preferredWidth: window.compact ? 330 : 394
                Layout.fillHeight: true

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    StyledText {
                        id: teamsHeader
                        styleClass: "section-header"
                        text: qsTr("场馆队伍")
                        Layout.bottomMargin: 10
                    }
                    // The cards take the height left over and scroll in it;
                    // the chosen team's detail below them stays in view
                    // however many cards there are.
                    TeamListControl {
                        id: teamList
                        objectName: "teamList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 96
                        viewModel: window.viewModel.TeamList
                    }
                    TeamDetailControl {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        viewModel: window.viewModel.TeamDetail
                    }
                    TipsControl {
                        objectName: "tipsStrip"
                        Layout.fillWidth: true
                        viewModel: window.viewModel.Tips
                    }
                }
            }

            Item { Layout.preferredWidth: window.compact ? 14 : 20 }

            ScrollView {
                id: rightScroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                // Sized by the layout alone, never by the card it scrolls.
                implicitWidth: 0
                implicitHeight: 0
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                contentWidth: availableWidth
                contentHeight: rightCard.height

                Card {
                    id: rightCard
                    styleClass: "card"
                    padding: 0
                    width: rightScroll.availableWidth
                    // As tall as the window allows; it scrolls only below the
                    // smallest window the console is made for.
                    height: Math.max(rightScroll.height, 52 + tabContent.implicitHeight)

                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 0

                        // The tab bar: the selected tab shows as a primary button.
                        Item {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 52
                            Item {
                                anchors.fill: parent
                                anchors.leftMargin: 18
                                anchors.topMargin: 16
                                anchors.rightMargin: 18
                                StyledButton {
                                    objectName: "launchTabSelected"
                                    x: 0
                                    width: 150
                                    height: parent.height
                                    text: qsTr("启播配置")
                                    styleClass: "primary"
                                    visible: window.viewModel.IsLaunchConfigTabSelected
                                    command: window.viewModel.ShowLaunchConfigTabCommand
                                }
                                StyledButton {
                                    objectName: "launchTab"
                                    x: 0
                                    width: 150
                                    height: parent.height
                                    text: qsTr("启播配置")
                                    styleClass: "secondary"
                                    borderColor: Theme.focusBorder
                                    borderWidth: 1
                                    visible: !window.viewModel.IsLaunchConfigTabSelected
                                    command: window.viewModel.ShowLaunchConfigTabCommand
                                }
                                StyledButton {
                                    objectName: "mapTabSelected"
                                    x: 158
                                    width: 170
                                    height: parent.height
                                    text: qsTr("大空间地图定位")
                                    styleClass: "primary"
                                    visible: window.viewModel.IsMapTabSelected
                                    command: window.viewModel.ShowMapTabCommand
                                }
                                StyledButton {
                                    objectName: "mapTab"
                                    x: 158
                                    width: 170
                                    height: parent.height
                                    text: qsTr("大空间地图定位")
                                    styleClass: "secondary"
                                    borderColor: Theme.focusBorder
                                    borderWidth: 1
                                    visible: !window.viewModel.IsMapTabSelected
                                    command: window.viewModel.ShowMapTabCommand
                                }
                            }
                        }

                        // Once made, both tabs stay, so switching keeps each panel's state.
                        Item {
                            id: tabContent
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            // The launch tab's height: the map draws into whatever
                            // room it gets, so neither tab scrolls from 1024 x 700 up.
                            implicitHeight: devicePanel.implicitHeight

                            DevicePanelControl {
                                id: devicePanel
                                objectName: "devicePanelHost"
                                anchors.fill: parent
                                visible: window.viewModel.IsLaunchConfigTabSelected
                                viewModel: window.viewModel.DevicePanel
                            }
                            Loader {
                                id: playerMap
                                objectName: "playerMapHost"
                                anchors.fill: parent
                                anchors.bottomMargin: replayTimeline.visible ? replayTimeline.height + 8 : 0
                                // Made the first time it is shown, then kept with its state.
                                readonly property bool shown: window.viewModel.IsMapTabSelected
                                active: false
                                onShownChanged: if (shown) active = true
                                Component.onCompleted: if (shown) active = true
                                visible: window.viewModel.IsMapTabSelected
                                sourceComponent: PlayerMapControl {
                                    viewModel: window.viewModel.PlayerMap // qmllint disable unqualified
                                }
                            }
                            ReplayTimelineControl {
                                id: replayTimeline
                                objectName: "replayTimeline"
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: implicitHeight
                                visible: window.viewModel.IsMapTabSelected && window.viewModel.Replay.IsActive
                                viewModel: window.viewModel.Replay
                            }
                        }
                    }
                }
            }
        }
    }

    // Overlays, later ones on top; each is made the first time it opens.
    // (Qt 6.4's Loader cannot make a component bound to this file's ids,
    // so the panels' view models are read through the window's id here.)
    Loader {
        id: confirmHost
        objectName: "confirmHost"
        anchors.fill: parent
        readonly property bool shown: window.viewModel.ConfirmDialog.IsVisible
        active: false
        onShownChanged: if (shown) active = true
        Component.onCompleted: if (shown) active = true
        sourceComponent: ConfirmDialog {
            objectName: "confirmOverlay"
            viewModel: window.viewModel.ConfirmDialog // qmllint disable unqualified
        }
    }

    Loader {
        id: logHost
        objectName: "logHost"
        anchors.fill: parent
        readonly property bool shown: window.viewModel.Log.IsVisible
        active: false
        onShownChanged: if (shown) active = true
        Component.onCompleted: if (shown) active = true
        sourceComponent: LogControl {
            objectName: "logOverlay"
            viewModel: window.viewModel.Log // qmllint disable unqualified
        }
    }

    Loader {
        id: sessionHistoryHost
        objectName: "sessionHistoryHost"
        anchors.fill: parent
        readonly property bool shown: window.viewModel.SessionHistory.IsVisible
        active: false
        onShownChanged: if (shown) active = true
        Component.onCompleted: if (shown) active = true
        sourceComponent: SessionHistoryControl {
            objectName: "sessionHistoryOverlay"
            viewModel: window.viewModel.SessionHistory // qmllint disable unqualified
        }
    }

    Loader {
        id: configHost
        objectName: "configHost"
        anchors.fill: parent
        readonly property bool shown: window.viewModel.Config.IsVisible
        active: false
        onShownChanged: if (shown) active = true
        Component.onCompleted: if (shown) active = true
        sourceComponent: ConfigControl {
            viewModel: window.viewModel.Config // qmllint disable unqualified
        }
    }

    Loader {
        id: alertsHost
        objectName: "alertsHost"
        anchors.fill: parent
        readonly property bool shown: window.viewModel.Alerts.IsVisible
        active: false
        onShownChanged: if (shown) active = true
        Component.onCompleted: if (shown) active = true
        sourceComponent: AlertListControl {
            objectName: "alertsOverlay"
            viewModel: window.viewModel.Alerts // qmllint disable unqualified
        }
    }

    Loader {
        id: shortcutListHost
        objectName: "shortcutListHost"
        anchors.fill: parent
        readonly property bool shown: window.shortcutsShown
        active: false
        onShownChanged: if (shown) active = true
        sourceComponent: ShortcutListControl {
            objectName: "shortcutListOverlay"
            visible: window.shortcutsShown // qmllint disable unqualified
            entries: window.shortcutEntries // qmllint disable unqualified
            onCloseRequested: window.shortcutsShown = false // qmllint disable unqualified
        }
    }

    Rectangle {
        id: toast
        objectName: "toast"
        readonly property int maxWidth: 360
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 80
        anchors.rightMargin: 40
        visible: window.viewModel.IsToastVisible
        width: Math.min(maxWidth, toastRow.implicitWidth + 28)
        height: toastRow.implicitHeight + 20
        color: Theme.toastBg
        radius: 6
        border.width: 1
        border.color: Converters.BoolToColor(window.viewModel.IsToastSuccess, "#08D8B6|#D95B5B")

        RowLayout {
            id: toastRow
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 10

            Rectangle {
                objectName: "toastDot"
                Layout.preferredWidth: 8
                Layout.preferredHeight: 8
                Layout.alignment: Qt.AlignVCenter
                radius: 4
                color: Converters.BoolToColor(window.viewModel.IsToastSuccess)
            }
            StyledText {
                Layout.fillWidth: true
                Layout.maximumWidth: toast.maxWidth - 28 - 18
                text: window.viewModel.ToastMessage
                wrapMode: Text.Wrap
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
        }
    }
}
