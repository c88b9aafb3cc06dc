import QtQuick
import QtQuick.Controls

ApplicationWindow {
    title: "QUVAN播控模拟器"
    width: 480
    height: 200
    visible: true
    color: "#0B1530"
    Text {
        anchors.fill: parent
        anchors.margins: 24
        color: "#FFFFFF"
        wrapMode: Text.Wrap
        text: "启动失败：" + startupErrorMessage
    }
}
