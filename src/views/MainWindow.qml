import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    title: "QUVAN播控模拟器"
    width: 1295
    height: 823
    minimumWidth: 1180
    minimumHeight: 720
    visible: true
    color: "#0B1530"
}
