pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The venue's running teams, one card each: name, content, player count and
// the launch-parameter warning. Pressing a card selects it, pressing the
// selected card again deselects it.
Item {
    id: root

    required property TeamListViewModel viewModel
    readonly property var style: Theme.teamCard

    implicitWidth: 358
    implicitHeight: cards.height

    ListView {
        id: cards
        objectName: "teamCards"
        width: parent.width
        // The column scrolls as a whole, so the list is as tall as its cards.
        height: contentHeight
        interactive: false
        model: root.viewModel.Teams

        delegate: Item {
            id: slot
            required property TeamItemViewModel item
            readonly property TeamItemViewModel team: item
            readonly property bool matched: team.IsLaunchParameterMatched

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
                    columns: 3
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
                            text: slot.team.TeamName
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            color: Theme.textPrimary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        StyledText {
                            objectName: "contentName"
                            width: parent.width
                            text: slot.team.ContentName
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: root.style.contentName
                            elide: Text.ElideRight
                            maximumLineCount: 1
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
                            text: slot.team.PlayerCount
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            color: Converters.BoolToColor(slot.matched, root.style.count)
                        }
                    }
                    StyledText {
                        objectName: "launchWarning"
                        Layout.row: 1
                        Layout.column: 1
                        Layout.columnSpan: 2
                        Layout.fillWidth: true
                        Layout.topMargin: 7
                        visible: !slot.matched
                        text: slot.team.LaunchParameterWarning
                        font.pixelSize: 11
                        color: root.style.warning
                        wrapMode: Text.Wrap
                    }
                }

                // The chosen card.
                Rectangle {
                    objectName: "selectedOutline"
                    anchors.fill: parent
                    visible: slot.team.IsSelected
                    color: "transparent"
                    radius: root.style.radius
                    border.width: 1
                    border.color: root.style.selectedOutline
                }

                MouseArea {
                    anchors.fill: parent
                    onPressed: mouse => {
                        if (root.viewModel)
                            root.viewModel.ToggleSelection(slot.team);
                        mouse.accepted = true;
                    }
                }
            }
        }
    }
}
