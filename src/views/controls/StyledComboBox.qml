pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Quvan

// A drop-down list in the theme's input look.
ComboBox {
    id: control
    leftPadding: Theme.comboBox.paddingH
    rightPadding: Theme.comboBox.paddingH + 16
    topPadding: Theme.comboBox.paddingV
    bottomPadding: Theme.comboBox.paddingV
    implicitHeight: Math.max(Theme.comboBox.minHeight, implicitContentHeight + topPadding + bottomPadding)

    font.family: Theme.fontFamily
    font.pixelSize: Theme.comboBox.size

    contentItem: Text {
        text: control.displayText
        font: control.font
        color: Theme.comboBox.color
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: Text {
        x: control.width - width - Theme.comboBox.paddingH
        anchors.verticalCenter: parent.verticalCenter
        text: "\u25BE"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.comboBox.size
        color: Theme.comboBox.color
    }

    background: Rectangle {
        radius: Theme.comboBox.radius
        color: Theme.comboBox.background
        border.width: control.activeFocus ? Theme.focusRing.width : Theme.comboBox.borderWidth
        border.color: control.activeFocus ? Theme.focusRing.color : Theme.comboBox.border
    }

    delegate: ItemDelegate {
        id: option
        required property int index
        required property var modelData
        // As wide as the list, which a view may make wider than the field.
        width: ListView.view ? ListView.view.width : control.width
        highlighted: control.highlightedIndex === index
        hoverEnabled: true
        contentItem: Text {
            text: control.textRole ? option.modelData[control.textRole] : option.modelData
            font: control.font
            color: Theme.comboBox.color
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: option.highlighted ? Theme.comboBox.highlight
                 : option.hovered ? Theme.comboBox.hover : Theme.comboBox.popupBackground
        }
    }

    popup.background: Rectangle {
        color: Theme.comboBox.popupBackground
        border.color: Theme.panelStroke
        radius: Theme.comboBox.radius
    }
}
