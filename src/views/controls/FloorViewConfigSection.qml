import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The floor view's part of the configuration panel: on or off and the port
// (saved with the panel), and while it runs the page's address, the QR code
// a tablet's camera opens it with, and a new key that ends every open page.
ColumnLayout {
    id: section
    required property FloorViewConfigViewModel viewModel
    spacing: 8

    StyledText {
        styleClass: "section-header"
        text: qsTr("场地视图（平板与监控）")
    }
    StyledText {
        styleClass: "hint"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: qsTr("现场工作人员可在平板上查看头显、队伍、提醒与地图，并确认提醒或暂停队伍；场地监控可从同一端口读取 /metrics。")
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 16
        StyledCheckBox {
            objectName: "floorViewEnabledBox"
            text: qsTr("启用场地视图")
            checked: section.viewModel.Enabled
            onToggled: section.viewModel.Enabled = checked
        }
        StyledText {
            styleClass: "label"
            text: qsTr("端口")
        }
        StyledTextField {
            id: portBox
            objectName: "floorViewPortBox"
            Layout.preferredWidth: 120
            text: section.viewModel.PortField.Text
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            onTextEdited: section.viewModel.PortField.Edit(text)
            onActiveFocusChanged: if (!activeFocus) section.viewModel.PortField.Tidy()
        }
        StyledText {
            objectName: "floorViewPortError"
            text: section.viewModel.PortField.Error
            visible: text.length > 0
            color: Theme.warningColor
        }
        Item { Layout.fillWidth: true }
    }
    StyledText {
        objectName: "floorViewStartError"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        visible: section.viewModel.StartError.length > 0
        color: Theme.warningColor
        text: qsTr("场地视图未能启动：%1").arg(section.viewModel.StartError)
    }
    StyledText {
        Layout.fillWidth: true
        styleClass: "hint"
        visible: !section.viewModel.IsRunning && section.viewModel.StartError.length === 0
        text: section.viewModel.Enabled ? qsTr("保存后启动场地视图。") : qsTr("场地视图未启用。")
    }
    RowLayout {
        Layout.fillWidth: true
        visible: section.viewModel.IsRunning
        spacing: 16
        Image {
            objectName: "floorViewQrCode"
            Layout.preferredWidth: 168
            Layout.preferredHeight: 168
            Layout.alignment: Qt.AlignTop
            source: section.viewModel.QrImage
            fillMode: Image.PreserveAspectFit
            smooth: false
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6
            StyledText {
                styleClass: "label"
                text: qsTr("用平板相机扫描二维码打开场地视图，或在平板浏览器中输入：")
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "floorViewLink"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                text: section.viewModel.PageLink
                color: Theme.checkBoxText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.textBox.size
            }
            StyledText {
                styleClass: "hint"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: qsTr("链接中含有场地密钥，请勿外传。生成新密钥后，所有已打开的页面都需要重新扫描。")
            }
            StyledButton {
                objectName: "floorViewNewKeyButton"
                text: qsTr("生成新密钥")
                styleClass: "secondary"
                command: section.viewModel.NewKeyCommand
            }
        }
    }
}
