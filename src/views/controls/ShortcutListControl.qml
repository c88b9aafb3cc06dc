pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan

// The overlay that lists the console's keys: the window's shortcuts (each
// entry's keys as the platform writes them) and the keys every dialog, panel
// and list takes. Opened with "?" or F1, closed with Escape or "关闭".
OverlayScrim {
    id: root

    // Entries { keys: string, action: string }, in the order shown.
    required property var entries
    signal closeRequested()

    onCancelRequested: closeRequested()
    initialFocusItem: closeButton

    Rectangle {
        objectName: "shortcutListPanel"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 760)
        height: Math.min(parent.height - 80, content.implicitHeight + 48)
        color: Theme.overlayBg
        border.color: Theme.overlayBorder
        border.width: 1
        radius: 8

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 24
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 16
                StyledText {
                    Layout.fillWidth: true
                    text: qsTr("键盘操作")
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                }
                StyledButton {
                    id: closeButton
                    objectName: "shortcutListCloseButton"
                    text: qsTr("关闭")
                    styleClass: "primary"
                    onClicked: root.closeRequested()
                }
            }

            ListView {
                objectName: "shortcutList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: contentHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                keyNavigationEnabled: true
                model: root.entries
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                delegate: RowLayout {
                    id: entry
                    required property var modelData
                    width: ListView.view.width
                    height: Math.max(28, actionText.implicitHeight + 8)
                    spacing: 16
                    Rectangle {
                        Layout.preferredWidth: 170
                        Layout.preferredHeight: 22
                        color: Theme.pillBg
                        radius: 3
                        StyledText {
                            objectName: "shortcutKeys"
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                            verticalAlignment: Text.AlignVCenter
                            text: entry.modelData.keys
                            elide: Text.ElideRight
                            font.family: Theme.monoFontFamily
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Theme.textPrimary
                        }
                    }
                    StyledText {
                        id: actionText
                        objectName: "shortcutAction"
                        Layout.fillWidth: true
                        text: entry.modelData.action
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }
}
