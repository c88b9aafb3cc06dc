pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The alert list overlay: every alert not yet acknowledged, newest first,
// each with when it was raised, its kind, what it concerns and what
// happened; acknowledged one by one or all at once.
OverlayScrim {
    id: root
    required property AlertListViewModel viewModel

    visible: viewModel.IsVisible
    cancelCommand: viewModel.CloseCommand
    initialFocusItem: alertList

    Rectangle {
        anchors.fill: parent
        anchors.margins: 60
        color: Theme.overlayBg
        border.color: Theme.overlayBorder
        border.width: 1
        radius: 8

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 16
                spacing: 0

                Rectangle {
                    Layout.preferredWidth: 4
                    Layout.preferredHeight: 18
                    Layout.rightMargin: 12
                    Layout.alignment: Qt.AlignVCenter
                    radius: 2
                    color: Theme.warningColor
                }
                StyledText {
                    text: qsTr("提醒")
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                    Layout.alignment: Qt.AlignVCenter
                }
                Rectangle {
                    Layout.leftMargin: 12
                    Layout.alignment: Qt.AlignVCenter
                    color: Theme.pillBg
                    radius: 10
                    implicitWidth: openCountText.implicitWidth + 24
                    implicitHeight: openCountText.implicitHeight + 8
                    StyledText {
                        id: openCountText
                        objectName: "alertOpenCount"
                        anchors.centerIn: parent
                        text: qsTr("未确认 %1 条").arg(root.viewModel.OpenCount)
                        font.pixelSize: 11
                        color: Theme.textSecondary
                    }
                }
                Item { Layout.fillWidth: true }
                Row {
                    spacing: 8
                    StyledButton {
                        objectName: "acknowledgeAllButton"
                        text: qsTr("全部确认")
                        styleClass: "secondary"
                        command: root.viewModel.AcknowledgeAllCommand
                        enabled: root.viewModel.OpenCount > 0
                    }
                    StyledButton {
                        objectName: "closeAlertsButton"
                        text: qsTr("关闭")
                        styleClass: "primary"
                        command: root.viewModel.CloseCommand
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.inputBg
                radius: 3

                ListView {
                    id: alertList
                    objectName: "alertList"
                    anchors.fill: parent
                    anchors.margins: 8
                    clip: true
                    spacing: 4
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.viewModel.Alerts
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    // The arrow keys move along the alerts; Space acknowledges
                    // the current one, as its "确认" does.
                    activeFocusOnTab: true
                    keyNavigationEnabled: true
                    Keys.onSpacePressed: {
                        const alert = root.viewModel.Alerts.item(currentIndex) as AlertItemViewModel;
                        if (alert)
                            root.viewModel.Acknowledge(alert);
                    }

                    delegate: Rectangle {
                        id: alertRow
                        required property AlertItemViewModel item
                        readonly property AlertItemViewModel alert: item
                        width: ListView.view.width
                        height: Math.max(40, rowLayout.implicitHeight + 12)
                        radius: 3
                        color: Theme.deviceListItem.background
                        // The alert the arrow keys are on, while the list has the keyboard.
                        border.width: alertRow.ListView.isCurrentItem && alertList.activeFocus ? Theme.focusRing.width : 0
                        border.color: Theme.focusRing.color

                        RowLayout {
                            id: rowLayout
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 8
                            spacing: 12

                            StyledText {
                                objectName: "alertTime"
                                Layout.preferredWidth: 56
                                text: alertRow.alert?.TimeText ?? ""
                                color: Theme.textMuted
                                font.pixelSize: 11
                            }
                            // The kind, as a tag of one width so the columns align.
                            Rectangle {
                                Layout.preferredWidth: 72
                                Layout.preferredHeight: kindText.implicitHeight + 4
                                Layout.alignment: Qt.AlignVCenter
                                color: Theme.warningColor
                                radius: 3
                                StyledText {
                                    id: kindText
                                    objectName: "alertKind"
                                    anchors.centerIn: parent
                                    text: alertRow.alert?.KindText ?? ""
                                    font.pixelSize: 11
                                    font.weight: Font.Bold
                                    color: Theme.textPrimary
                                }
                            }
                            StyledText {
                                objectName: "alertSubject"
                                Layout.preferredWidth: 150
                                elide: Text.ElideRight
                                text: alertRow.alert?.SubjectText ?? ""
                                color: Theme.textSecondary
                                font.weight: Font.DemiBold
                            }
                            StyledText {
                                objectName: "alertMessage"
                                Layout.fillWidth: true
                                text: alertRow.alert?.Message ?? ""
                                wrapMode: Text.Wrap
                                font.pixelSize: 13
                                color: Theme.textPrimary
                            }
                            StyledButton {
                                objectName: "acknowledgeButton"
                                text: qsTr("确认")
                                styleClass: "secondary"
                                onClicked: root.viewModel.Acknowledge(alertRow.alert)
                            }
                        }
                    }

                    StyledText {
                        objectName: "noAlertsText"
                        anchors.centerIn: parent
                        visible: alertList.count === 0
                        text: qsTr("没有未确认的提醒")
                        styleClass: "hint"
                    }
                }
            }

            StyledText {
                objectName: "unlistedAlertsText"
                Layout.fillWidth: true
                Layout.topMargin: 12
                visible: root.viewModel.UnlistedCount > 0
                text: qsTr("另有 %1 条较早的提醒未列出，按“全部确认”时一并确认").arg(root.viewModel.UnlistedCount)
                styleClass: "hint"
            }
        }
    }
}
