import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A header, a list, a text field and a drop-down: the least an operator
// console shows.
ApplicationWindow {
    width: 1295
    height: 823
    visible: true
    title: "Start-up reference"

    header: ToolBar {
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "Reference"
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        TextField {
            Layout.fillWidth: true
            placeholderText: "Team"
        }
        ComboBox {
            model: ["Server", "Client"]
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: 20
            delegate: ItemDelegate {
                required property int index
                text: "Row " + index
            }
        }
    }
}
