import QtQuick
import QtQuick.Controls.Basic
import Quvan

// A row of a list view. In a list of class "device-list" rows alternate
// their background (every second row darker). The row under the pointer is
// highlighted over the selected one.
ItemDelegate {
    id: control
    property string listClass: ""
    property bool isSelected: false
    property int rowIndex: 0
    readonly property bool isDeviceList: listClass === "device-list"

    padding: 0
    hoverEnabled: true
    implicitHeight: Math.max(Theme.listItem.minHeight, implicitContentHeight)
    font.family: Theme.fontFamily

    background: Rectangle {
        radius: 0
        color: control.isDeviceList
               ? (control.hovered ? Theme.deviceListItem.hover
                  : control.isSelected ? Theme.deviceListItem.selected
                  : control.rowIndex % 2 === 1 ? Theme.deviceListItem.alternate : Theme.deviceListItem.background)
               : (control.hovered ? Theme.listItem.hover
                  : control.isSelected ? Theme.listItem.selected : Theme.listItem.background)
    }
}
