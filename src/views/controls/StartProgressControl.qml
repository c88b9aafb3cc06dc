pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The latest start: a summary with the time it may still take, and each
// headset's state. The result stays until cleared or the next start.
ColumnLayout {
    id: root

    required property StartProgressViewModel viewModel

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        spacing: 8
        StyledText {
            styleClass: "section-header"
            text: qsTr("启动进度")
        }
        Item { Layout.fillWidth: true }
        StyledButton {
            objectName: "dismissStartProgress"
            visible: !root.viewModel.IsRunning
            text: qsTr("清除")
            styleClass: "secondary"
            command: root.viewModel.DismissCommand
        }
    }

    StyledText {
        objectName: "startSummary"
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        text: root.viewModel.SummaryText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: root.viewModel.HasFailures ? Theme.warningColor
                                          : root.viewModel.IsRunning ? Theme.textSecondary : Theme.accentColor
    }

    ListView {
        objectName: "startHeadsets"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 28
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.viewModel.Headsets
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: Rectangle {
            id: headsetRow
            required property int index
            required property HeadsetStartViewModel item
            // A new start replaces the rows: a row may outlive its headset's
            // view model for a moment, so each value falls back to a plain one.
            readonly property HeadsetStartViewModel headset: item
            readonly property string deviceId: headset?.DeviceId ?? ""
            readonly property int remainingSeconds: headset?.RemainingSeconds ?? 0
            width: ListView.view.width
            height: 28
            color: index % 2 === 1 ? Theme.deviceListItem.alternate : Theme.deviceListItem.background

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 12
                StyledText {
                    Layout.preferredWidth: 44
                    text: headsetRow.headset?.SequenceText ?? ""
                    color: Theme.textSecondary
                    font.weight: Font.DemiBold
                }
                StyledText {
                    Layout.fillWidth: true
                    text: headsetRow.deviceId.length > 0 ? headsetRow.deviceId : qsTr("序列号未上报")
                    color: headsetRow.deviceId.length > 0 ? Theme.textSecondary : Theme.textMuted
                    elide: Text.ElideRight
                }
                StyledText {
                    objectName: "headsetStartState"
                    text: headsetRow.headset?.StateText ?? ""
                    font.weight: Font.DemiBold
                    color: (headsetRow.headset?.IsFailed ?? false) ? Theme.warningColor
                         : (headsetRow.headset?.IsAnswered ?? false) ? Theme.accentColor : Theme.textSecondary
                }
                StyledText {
                    objectName: "headsetStartRemaining"
                    Layout.preferredWidth: 72
                    horizontalAlignment: Text.AlignRight
                    visible: headsetRow.remainingSeconds > 0
                    text: qsTr("≤ %1 秒").arg(headsetRow.remainingSeconds)
                    color: Theme.textMuted
                    font.pixelSize: 11
                }
            }
        }
    }
}
