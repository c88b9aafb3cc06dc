import QtQuick
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The tips strip: one queued message with "下一条" and "关闭".
Rectangle {
    id: root
    required property TipsViewModel viewModel

    visible: viewModel.IsVisible
    Layout.topMargin: 12
    color: Theme.cardBg
    border.color: Theme.panelStroke
    border.width: 1
    radius: 4
    implicitHeight: content.implicitHeight + 28

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 14
        spacing: 0

        Rectangle {
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignVCenter
            radius: 16
            color: Theme.pillBg
            StyledText {
                anchors.centerIn: parent
                text: "!"
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.textPrimary
            }
        }
        StyledText {
            objectName: "tipsText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.viewModel.TipsText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.weight: Font.DemiBold
            font.pixelSize: 13
        }
        Row {
            Layout.leftMargin: 12
            Layout.alignment: Qt.AlignVCenter
            spacing: 8
            StyledButton {
                text: qsTr("下一条")
                styleClass: "secondary"
                command: root.viewModel.NextCommand
            }
            StyledButton {
                text: qsTr("关闭")
                styleClass: "secondary"
                command: root.viewModel.CloseCommand
            }
        }
    }
}
