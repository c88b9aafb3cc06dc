pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The venue's running teams, one card each: name, content, player count, the
// launch-parameter warning, the time in its current area (m:ss), a marker
// while an alert about the team is open and one while some of its headsets
// are lost. Above them, a line says why there are none, or that they no longer
// update (the bridge being connected to, lost, or up with no team). The
// cards scroll inside whatever height the column gives them, and only those
// on screen are made. Pressing a card selects it, pressing the selected card
// again deselects it.
ColumnLayout {
    id: root

    required property TeamListViewModel viewModel
    readonly property var style: Theme.teamCard
    readonly property var column: Theme.teamColumn

    spacing: 8
    implicitWidth: 358

    function focusCards() {
        cards.forceActiveFocus(Qt.ShortcutFocusReason);
    }

    // The text is laid out by the column (its width, then its height); the
    // frame is drawn behind it.
    StyledText {
        id: statusText
        objectName: "teamColumnStatusText"
        Layout.fillWidth: true
        visible: root.viewModel.StatusText !== ""
        leftPadding: 12
        rightPadding: 12
        topPadding: 8
        bottomPadding: 8
        text: root.viewModel.StatusText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: root.viewModel.IsBridgeDown ? root.column.downText : root.column.idleText

        Rectangle {
            objectName: "teamColumnStatus"
            anchors.fill: parent
            z: -1
            visible: parent.visible
            radius: root.style.radius
            color: root.viewModel.IsBridgeDown ? root.column.downBackground : root.column.idleBackground
            border.width: 1
            border.color: root.viewModel.IsBridgeDown ? root.column.downBorder : root.column.idleBorder
        }
    }

    ListView {
        id: cards
        objectName: "teamCards"
        Layout.fillWidth: true
        Layout.fillHeight: true
        // Sized by the column, never by its cards.
        implicitHeight: 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.viewModel.Teams
        ScrollBar.vertical: ScrollBar {
            objectName: "teamCardsScrollBar"
            policy: ScrollBar.AsNeeded
        }
        // Tab reaches the cards; the arrow keys move along them and Space or
        // Enter chooses the current one (again: lets it go), as a press does.
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Keys.onSpacePressed: chooseCurrent()
        Keys.onReturnPressed: chooseCurrent()
        Keys.onEnterPressed: chooseCurrent()
        // Escape lets the chosen team go, closing its detail.
        Keys.onEscapePressed: event => {
            const chosen = root.viewModel.SelectedTeam;
            event.accepted = chosen !== null;
            if (chosen)
                root.viewModel.ToggleSelection(chosen);
        }
        function chooseCurrent() {
            const team = root.viewModel.Teams.item(currentIndex) as TeamItemViewModel;
            if (team)
                root.viewModel.ToggleSelection(team);
        }
        // The chosen card stays in view: when chosen (by a press, a key or
        // elsewhere, as on the map), when cards come or go above it, and when
        // the detail below takes its room from the cards.
        function keepChosenInView() {
            const chosen = root.viewModel.Teams.indexOf(root.viewModel.SelectedTeam);
            if (chosen < 0)
                return;
            currentIndex = chosen;
            positionViewAtIndex(chosen, ListView.Contain);
        }
        readonly property TeamItemViewModel chosen: root.viewModel.SelectedTeam
        onChosenChanged: keepChosenInView()
        onHeightChanged: keepChosenInView()
        onCountChanged: keepChosenInView()

        delegate: Item {
            id: slot
            required property int index
            required property TeamItemViewModel item
            // The card's values; a card that leaves the list may be gone
            // before its delegate is, so each falls back to a plain value.
            readonly property TeamItemViewModel team: item
            readonly property bool matched: team?.IsLaunchParameterMatched ?? true
            readonly property string teamName: team?.ShownTeamName ?? ""
            readonly property string contentName: team?.ShownContentName ?? ""
            readonly property string playerCount: team?.PlayerCount ?? ""
            readonly property string launchWarning: team?.LaunchParameterWarning ?? ""
            readonly property bool selected: team?.IsSelected ?? false
            readonly property bool hasOpenAlert: team?.HasOpenAlert ?? false
            readonly property int lostHeadsets: team?.LostHeadsetCount ?? 0
            readonly property int elapsedSeconds: Math.floor((team?.SpanTimeMs ?? 0) / 1000)

            width: ListView.view.width
            height: card.height + root.style.gap

            Rectangle {
                id: card
                objectName: "teamCard"
                readonly property var team: slot.team
                width: parent.width
                height: grid.implicitHeight + 2 * root.style.paddingV
                radius: root.style.radius
                color: Converters.BoolToColor(slot.matched, root.style.background)
                border.width: 1
                border.color: Converters.BoolToColor(slot.matched, root.style.border)

                GridLayout {
                    id: grid
                    x: root.style.paddingH
                    y: root.style.paddingV
                    width: parent.width - 2 * root.style.paddingH
                    columns: 5
                    columnSpacing: 0
                    rowSpacing: 0

                    Rectangle {
                        Layout.rowSpan: 2
                        Layout.alignment: Qt.AlignVCenter
                        Layout.preferredWidth: 4
                        Layout.preferredHeight: 28
                        Layout.rightMargin: 10
                        radius: 2
                        color: Converters.BoolToColor(slot.matched, root.style.bar)
                    }
                    Column {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 3
                        StyledText {
                            objectName: "teamName"
                            width: parent.width
                            text: slot.teamName
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            color: Theme.textPrimary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        RowLayout {
                            width: parent.width
                            spacing: 8
                            StyledText {
                                objectName: "contentName"
                                Layout.fillWidth: true
                                text: slot.contentName
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: root.style.contentName
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            // The time in the current area, m:ss.
                            StyledText {
                                objectName: "elapsedText"
                                text: Math.floor(slot.elapsedSeconds / 60) + ":"
                                      + String(slot.elapsedSeconds % 60).padStart(2, "0")
                                font.pixelSize: 11
                                font.family: Theme.monoFontFamily
                                color: root.style.contentName
                            }
                        }
                    }
                    // An alert about this team waits in the alert list.
                    Rectangle {
                        objectName: "alertMarker"
                        Layout.alignment: Qt.AlignVCenter
                        Layout.leftMargin: 8
                        visible: slot.hasOpenAlert
                        implicitWidth: 18
                        implicitHeight: 18
                        radius: 9
                        color: root.column.alertMarker
                        StyledText {
                            anchors.centerIn: parent
                            text: "!"
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            color: Theme.textPrimary
                        }
                    }
                    // Some of the team's headsets left during the game.
                    Rectangle {
                        objectName: "lostHeadsetMarker"
                        Layout.alignment: Qt.AlignVCenter
                        Layout.leftMargin: 8
                        visible: slot.lostHeadsets > 0
                        implicitWidth: lostText.implicitWidth + 14
                        implicitHeight: lostText.implicitHeight + 6
                        radius: 10
                        color: root.column.alertMarker
                        StyledText {
                            id: lostText
                            anchors.centerIn: parent
                            text: qsTr("失联 %1").arg(slot.lostHeadsets)
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            color: Theme.textPrimary
                        }
                    }
                    Rectangle {
                        objectName: "playerCountPill"
                        Layout.alignment: Qt.AlignVCenter
                        Layout.leftMargin: 8
                        implicitWidth: countText.implicitWidth + 20
                        implicitHeight: countText.implicitHeight + 6
                        radius: 10
                        color: root.style.pill
                        StyledText {
                            id: countText
                            objectName: "playerCount"
                            anchors.centerIn: parent
                            text: slot.playerCount
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            color: Converters.BoolToColor(slot.matched, root.style.count)
                        }
                    }
                    StyledText {
                        objectName: "launchWarning"
                        Layout.row: 1
                        Layout.column: 1
                        Layout.columnSpan: 4
                        Layout.fillWidth: true
                        Layout.topMargin: 7
                        visible: !slot.matched
                        text: slot.launchWarning
                        font.pixelSize: 11
                        color: root.style.warning
                        wrapMode: Text.Wrap
                    }
                }

                // The card the arrow keys are on, while the cards have the keyboard.
                Rectangle {
                    objectName: "keyboardCurrent"
                    anchors.fill: parent
                    anchors.margins: -1
                    visible: slot.ListView.isCurrentItem && cards.activeFocus
                    color: "transparent"
                    radius: root.style.radius
                    border.width: Theme.focusRing.width
                    border.color: Theme.focusRing.color
                }

                // The chosen card.
                Rectangle {
                    objectName: "selectedOutline"
                    anchors.fill: parent
                    visible: slot.selected
                    color: "transparent"
                    radius: root.style.radius
                    border.width: 1
                    border.color: root.style.selectedOutline
                }

                MouseArea {
                    anchors.fill: parent
                    onPressed: mouse => {
                        cards.currentIndex = slot.index;
                        cards.forceActiveFocus(Qt.MouseFocusReason);
                        root.viewModel.ToggleSelection(slot.team);
                        mouse.accepted = true;
                    }
                }
            }
        }
    }
}
