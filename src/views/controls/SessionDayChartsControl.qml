pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Quvan
import Quvan.ViewModels

// The chosen day in four small charts: sessions started per hour, the gaps
// between sessions (each, with the median and the longest), the share of
// the opening hours in which a game ran, and each headset's battery over
// the day. Drawn from the same rows as the list below them.
Rectangle {
    id: root
    required property SessionHistoryViewModel viewModel

    color: Theme.inputBg
    radius: 3
    implicitHeight: 170

    // The colours of the battery lines, one per headset in turn.
    readonly property var lineColors: [Theme.accentColor, "#5AA9F0", "#F0C35A", "#C78BF0", "#F08A5A", "#8AF05A"]

    component ChartTitle: StyledText {
        font.pixelSize: 11
        font.weight: Font.Bold
        color: Theme.textSecondary
        elide: Text.ElideRight
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 16

        // Sessions per hour, as bars.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 3
            ChartTitle {
                Layout.fillWidth: true
                text: qsTr("每小时场次（最多 %1）").arg(root.viewModel.MaxHourCount)
            }
            Item {
                id: hours
                objectName: "hourBars"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Repeater {
                    model: root.viewModel.HourCounts
                    delegate: Rectangle {
                        required property int index
                        required property int modelData
                        readonly property real slot: hours.width / 24
                        x: index * slot + 1
                        width: Math.max(1, slot - 2)
                        height: root.viewModel.MaxHourCount > 0
                                ? (hours.height - 14) * modelData / root.viewModel.MaxHourCount : 0
                        y: hours.height - 14 - height
                        color: Theme.accentColor
                    }
                }
                Repeater {
                    model: [0, 6, 12, 18]
                    delegate: StyledText {
                        required property int modelData
                        x: modelData * hours.width / 24
                        y: hours.height - 12
                        text: modelData + ":00"
                        font.pixelSize: 9
                        color: Theme.textMuted
                    }
                }
            }
        }

        // The gaps between sessions, each a bar; the median as a line.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 2
            ChartTitle {
                Layout.fillWidth: true
                text: qsTr("场次间隔：中位 %1，最长 %2").arg(root.viewModel.MedianGapText).arg(root.viewModel.LongestGapText)
            }
            Item {
                id: gaps
                objectName: "gapBars"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Repeater {
                    model: root.viewModel.GapMinutes
                    delegate: Rectangle {
                        required property int index
                        required property real modelData
                        readonly property real slot: gaps.width / Math.max(1, root.viewModel.GapMinutes.length)
                        x: index * slot + 1
                        width: Math.max(1, slot - 2)
                        height: root.viewModel.MaxGapMinutes > 0 ? gaps.height * modelData / root.viewModel.MaxGapMinutes : 0
                        y: gaps.height - height
                        color: "#5AA9F0"
                    }
                }
                Rectangle {
                    visible: root.viewModel.GapMinutes.length > 0
                    width: gaps.width
                    height: 1
                    y: gaps.height - (root.viewModel.MaxGapMinutes > 0
                                      ? gaps.height * root.viewModel.MedianGapMinutes / root.viewModel.MaxGapMinutes : 0)
                    color: Theme.warningColor
                }
                StyledText {
                    anchors.centerIn: parent
                    visible: root.viewModel.GapMinutes.length === 0
                    text: qsTr("无间隔")
                    color: Theme.textMuted
                    font.pixelSize: 11
                }
            }
        }

        // The share of the opening hours with a game running.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            ChartTitle {
                Layout.fillWidth: true
                text: qsTr("有游戏的营业时间")
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Rectangle {
                    id: shareTrack
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 34)
                    height: parent.height - 20
                    color: Theme.panelStroke
                    Rectangle {
                        objectName: "busyShare"
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: parent.height * root.viewModel.BusySharePercent / 100
                        color: Theme.accentColor
                    }
                }
                StyledText {
                    anchors.top: shareTrack.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("%1%（共 %2）").arg(root.viewModel.BusySharePercent).arg(root.viewModel.OpeningText)
                    font.pixelSize: 10
                    color: Theme.textSecondary
                }
            }
        }

        // Each headset's battery over the day.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 3
            ChartTitle {
                Layout.fillWidth: true
                text: qsTr("头显电量（0–24 时，%）")
            }
            Item {
                id: batteries
                objectName: "batteryLines"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    border.color: Theme.panelStroke
                }
                Repeater {
                    model: root.viewModel.Batteries
                    delegate: Shape {
                        id: line
                        required property var modelData
                        required property int index
                        anchors.fill: parent
                        ShapePath {
                            strokeColor: root.lineColors[line.index % root.lineColors.length]
                            strokeWidth: 1.5
                            fillColor: "transparent"
                            PathPolyline {
                                path: line.modelData.points.map(p => Qt.point(p.x * batteries.width,
                                                                              batteries.height * (1 - p.y / 100)))
                            }
                        }
                    }
                }
                StyledText {
                    anchors.centerIn: parent
                    visible: root.viewModel.Batteries.length === 0
                    text: qsTr("这一天没有电量记录")
                    color: Theme.textMuted
                    font.pixelSize: 11
                }
                Row {
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 2
                    spacing: 6
                    Repeater {
                        model: root.viewModel.Batteries
                        delegate: StyledText {
                            required property var modelData
                            required property int index
                            text: modelData.serial
                            font.pixelSize: 9
                            color: root.lineColors[index % root.lineColors.length]
                        }
                    }
                }
            }
        }
    }
}
