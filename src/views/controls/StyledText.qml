import QtQuick
import Quvan

// A text with one of the theme's text classes ("section-header", "label",
// "value", "hint"); without a class it is plain white 12 px.
Text {
    property string styleClass: ""
    readonly property var textClass: Theme.textClasses[styleClass] || Theme.textClasses[""]
    readonly property int bottomMargin: textClass.bottomMargin

    font.family: Theme.fontFamily
    font.pixelSize: textClass.size
    font.weight: textClass.weight
    color: textClass.color
    wrapMode: textClass.wrap ? Text.Wrap : Text.NoWrap
}
