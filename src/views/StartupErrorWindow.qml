import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quvan

// Shown instead of the main window when the console cannot start, for
// example because setting.json is malformed.
ApplicationWindow {
    id: window
    required property string message
    title: qsTr("QUVAN播控模拟器")
    width: 520
    height: 240
    minimumWidth: 360
    minimumHeight: 180
    visible: true
    color: "#0B1530"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Text {
            text: qsTr("启动失败")
            color: Theme.warningColor
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }

        Text {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "#FFFFFF"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            objectName: "startupErrorText"
            text: window.message
        }

        StyledButton {
            objectName: "quitButton"
            Layout.alignment: Qt.AlignRight
            styleClass: "primary"
            text: qsTr("退出")
            onClicked: Qt.quit()
        }
    }
}
