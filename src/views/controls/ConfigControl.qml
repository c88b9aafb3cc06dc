import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quvan
import Quvan.ViewModels

// The configuration overlay ("系统配置"): server addresses, the content
// package and server, the play-area size, the venue map and its placement,
// the avatar resources; "保存配置" writes them to setting.json.
OverlayScrim {
    id: root
    required property ConfigViewModel viewModel

    visible: viewModel.IsVisible
    cancelCommand: viewModel.CloseCommand
    acceptCommand: viewModel.SaveCommand

    // A text box whose paste keys behave as the operator expects: the
    // toolkit's own paste, also with further modifiers held, and an empty
    // clipboard leaves a selection in place instead of deleting it.
    component ConfigTextBox: StyledTextField {
        id: box
        selectByMouse: true
        Keys.onPressed: event => {
            const paste = ((event.modifiers & Qt.ControlModifier) && event.key === Qt.Key_V)
                || ((event.modifiers & Qt.ShiftModifier) && event.key === Qt.Key_Insert);
            if (!paste || readOnly)
                return;
            event.accepted = true;
            clipboardProbe.paste();
            const clipboardHasText = clipboardProbe.text.length > 0;
            clipboardProbe.clear();
            if (clipboardHasText)
                box.paste();
        }
        // Reads the clipboard's text the way the box would take it.
        TextInput { id: clipboardProbe; visible: false }
    }

    // A text box for a number: what is typed goes to its field view model,
    // which takes it or says why not. A refused text stays in the box,
    // outlined, with the reason at the box's end (inside the box, so that
    // nothing around it moves).
    component NumberBox: ConfigTextBox {
        id: numberBox
        required property NumberFieldViewModel field

        text: field.Text
        // Every character typed reaches the field, which refuses a text it
        // cannot store and says why: a filter here would drop characters and
        // store what is left ("1e9" as 19, "-1" as 1).
        rightPadding: Theme.textBox.paddingH + (refusal.visible ? refusal.implicitWidth + 8 : 0)

        onTextEdited: field.Edit(text)
        onActiveFocusChanged: if (!activeFocus) field.Tidy()

        Rectangle {
            objectName: "refusedOutline"
            anchors.fill: parent
            radius: Theme.textBox.radius
            color: "transparent"
            border.width: 1
            border.color: Theme.warningColor
            visible: numberBox.field.Error.length > 0
        }
        StyledText {
            id: refusal
            objectName: "refusalText"
            anchors.right: parent.right
            anchors.rightMargin: Theme.textBox.paddingH
            anchors.verticalCenter: parent.verticalCenter
            text: numberBox.field.Error
            visible: text.length > 0
            color: Theme.warningColor
            font.pixelSize: Theme.textBox.size - 1
        }
    }

    // A label, an optional note under it, then the box.
    component Field: ColumnLayout {
        id: field
        property alias label: labelText.text
        property string note: ""
        default property alias content: boxHolder.data
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 0
        StyledText {
            id: labelText
            styleClass: "label"
            Layout.bottomMargin: bottomMargin
        }
        // A wrapped note takes the field's width outright: left to the layout
        // its height would follow a width from an earlier pass.
        StyledText {
            styleClass: "hint"
            visible: text.length > 0
            text: field.note
            Layout.fillWidth: true
            Layout.preferredWidth: field.width
            Layout.bottomMargin: 6
        }
        RowLayout {
            id: boxHolder
            Layout.fillWidth: true
            spacing: 8
        }
    }

    // The sections' own spacing gives the heading its distance to the fields.
    component SectionHeader: StyledText {
        styleClass: "section-header"
    }

    OpenFileDialog {
        id: mapFileDialog
        objectName: "mapFileDialog"
        title: qsTr("选择地图文件")
        nameFilters: root.viewModel.MapFileFilters
        onAccepted: root.viewModel.ChooseMapFile(selectedFile)
    }

    OpenFileDialog {
        id: contentPathDialog
        objectName: "contentPathDialog"
        title: qsTr("选择应用服务端程序")
        nameFilters: root.viewModel.ExecutableFilters
        onAccepted: root.viewModel.ChooseContentPath(selectedFile)
    }

    Connections {
        target: root.viewModel
        function onMapFileDialogRequested(startFolder: url) {
            mapFileDialog.openIn(startFolder);
        }
        function onContentPathDialogRequested(startFolder: url) {
            contentPathDialog.openIn(startFolder);
        }
    }

    Rectangle {
        id: panel
        objectName: "configPanel"
        anchors.centerIn: parent
        width: 586
        height: Math.min(760, root.height - 40, 58 + body.contentHeight + 64)
        color: Theme.overlayBg
        border.color: Theme.overlayBorder
        border.width: 1
        radius: 8

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 1
            spacing: 0

            // Header.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 58
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 24
                    anchors.rightMargin: 24
                    spacing: 0
                    Rectangle {
                        Layout.preferredWidth: 4
                        Layout.preferredHeight: 16
                        Layout.rightMargin: 10
                        Layout.alignment: Qt.AlignVCenter
                        radius: 2
                        color: Theme.accentColor
                    }
                    StyledText {
                        text: qsTr("系统配置")
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Item { Layout.fillWidth: true }
                    StyledButton {
                        objectName: "configCloseButton"
                        text: qsTr("关闭")
                        styleClass: "secondary"
                        command: root.viewModel.CloseCommand
                    }
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.overlayBorder
                }
            }

            // Body.
            ScrollView {
                id: body
                objectName: "configBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: 0
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                contentWidth: availableWidth
                contentHeight: sections.implicitHeight + 40
                clip: true

                ColumnLayout {
                    id: sections
                    x: 24
                    y: 20
                    width: body.availableWidth - 48
                    spacing: 14

                    // 服务器
                    RowLayout {
                        Layout.fillWidth: true
                        SectionHeader { text: qsTr("服务器") }
                        Item { Layout.fillWidth: true }
                        StyledButton {
                            objectName: "resetIpButton"
                            text: qsTr("重置IP为本机")
                            styleClass: "secondary"
                            command: root.viewModel.ResetIPCommand
                        }
                    }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: 16
                        rowSpacing: 12
                        Field {
                            label: qsTr("Bridge Server IP")
                            ConfigTextBox {
                                objectName: "bridgeServerIpBox"
                                Layout.fillWidth: true
                                placeholderText: "127.0.0.1"
                                text: root.viewModel.BridgeServerIP
                                onTextEdited: root.viewModel.BridgeServerIP = text
                            }
                        }
                        Field {
                            label: qsTr("Bridge Server 端口")
                            NumberBox {
                                objectName: "bridgeServerPortBox"
                                Layout.fillWidth: true
                                placeholderText: "7799"
                                field: root.viewModel.BridgeServerPortField
                            }
                        }
                        Field {
                            label: qsTr("Logic Server IP")
                            ConfigTextBox {
                                objectName: "logicServerIpBox"
                                Layout.fillWidth: true
                                placeholderText: "127.0.0.1"
                                text: root.viewModel.LogicServerIP
                                onTextEdited: root.viewModel.LogicServerIP = text
                            }
                        }
                        Field {
                            label: qsTr("Logic Server 端口")
                            NumberBox {
                                objectName: "logicServerPortBox"
                                Layout.fillWidth: true
                                placeholderText: "9258"
                                field: root.viewModel.LogicServerPortField
                            }
                        }
                    }

                    // 应用包
                    SectionHeader { text: qsTr("应用包"); Layout.topMargin: 8 }
                    Field {
                        label: qsTr("应用客户端包名（APK）")
                        note: qsTr("注：填写应用实际包名，而不是APK名称")
                        ConfigTextBox {
                            objectName: "packageNameBox"
                            Layout.fillWidth: true
                            placeholderText: "com.quvan.game"
                            enabled: !root.viewModel.IsPackageNameLocked
                            text: root.viewModel.PackageName
                            onTextEdited: root.viewModel.PackageName = text
                        }
                    }
                    Field {
                        label: qsTr("应用服务端路径（可选）")
                        note: qsTr("注：配置路径后可自启动服务器，跟播控环境保持一致；独立APK应用可不进行配置")
                        ConfigTextBox {
                            objectName: "contentPathBox"
                            Layout.fillWidth: true
                            placeholderText: "D:\\QUVAN\\Server\\GameServer.exe"
                            text: root.viewModel.ContentPath
                            onTextEdited: root.viewModel.ContentPath = text
                        }
                        StyledButton {
                            objectName: "browseContentPathButton"
                            text: qsTr("选择")
                            styleClass: "secondary"
                            command: root.viewModel.BrowseContentPathCommand
                        }
                    }
                    Field {
                        label: qsTr("服务端进程名")
                        ConfigTextBox {
                            objectName: "processNameBox"
                            Layout.fillWidth: true
                            placeholderText: "GameServer"
                            text: root.viewModel.ProcessName
                            onTextEdited: root.viewModel.ProcessName = text
                        }
                    }

                    // 应用尺寸
                    SectionHeader { text: qsTr("应用尺寸"); Layout.topMargin: 8 }
                    StyledText {
                        styleClass: "hint"
                        Layout.fillWidth: true
                        Layout.preferredWidth: sections.width
                        text: qsTr("注：该尺寸为内容体验范围总和，默认为矩形，矩形中点为引擎坐标原点")
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 16
                        Field {
                            label: qsTr("游戏长度（m）")
                            note: qsTr("注：引擎左右方向，Unity取X轴，UE取Y轴")
                            NumberBox {
                                objectName: "gameLengthBox"
                                Layout.fillWidth: true
                                placeholderText: "10"
                                field: root.viewModel.GameLengthField
                            }
                        }
                        Field {
                            label: qsTr("游戏宽度（m）")
                            note: qsTr("注：引擎前后方向，Unity取Z轴，UE取X轴")
                            NumberBox {
                                objectName: "gameWidthBox"
                                Layout.fillWidth: true
                                placeholderText: "10"
                                field: root.viewModel.GameWidthField
                            }
                        }
                    }

                    // 地图及路径调度
                    SectionHeader { text: qsTr("地图及路径调度"); Layout.topMargin: 8 }
                    Field {
                        label: qsTr("大空间OBJ地图")
                        note: qsTr("注：OBJ地图是平面地图文件，在PICO大空间地图绘制完成时点击导出")
                        ConfigTextBox {
                            objectName: "mapFilePathBox"
                            Layout.fillWidth: true
                            placeholderText: "D:\\QUVAN\\cache\\project\\app\\simulator\\bridge_config.obj"
                            text: root.viewModel.MapFilePath
                            onTextEdited: root.viewModel.MapFilePath = text
                        }
                        StyledButton {
                            objectName: "browseMapFileButton"
                            text: qsTr("选择")
                            styleClass: "secondary"
                            command: root.viewModel.BrowseMapFileCommand
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 16
                        Field {
                            label: qsTr("旋转调度")
                            note: qsTr("注：大空间逆时针旋转角度")
                            NumberBox {
                                objectName: "originRotationBox"
                                Layout.fillWidth: true
                                placeholderText: "0"
                                field: root.viewModel.OriginRotationField
                            }
                        }
                        Field {
                            label: qsTr("前后调度")
                            note: qsTr("注：大空间地图定位方向为前方")
                            NumberBox {
                                objectName: "originYBox"
                                Layout.fillWidth: true
                                placeholderText: "0"
                                field: root.viewModel.OriginYField
                            }
                        }
                        Field {
                            label: qsTr("左右调度")
                            note: qsTr("注：垂直大空间定位方向为左右")
                            NumberBox {
                                objectName: "originXBox"
                                Layout.fillWidth: true
                                placeholderText: "0"
                                field: root.viewModel.OriginXField
                            }
                        }
                    }

                    // 角色皮肤
                    SectionHeader { text: qsTr("角色皮肤"); Layout.topMargin: 8 }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 16
                        Field {
                            label: qsTr("角色资源名")
                            ConfigTextBox {
                                objectName: "avatarResourceNameBox"
                                Layout.fillWidth: true
                                placeholderText: "avatar_default"
                                text: root.viewModel.AvatarResourceName
                                onTextEdited: root.viewModel.AvatarResourceName = text
                            }
                        }
                        Field {
                            label: qsTr("皮肤资源名")
                            ConfigTextBox {
                                objectName: "avatarSkinResourceNameBox"
                                Layout.fillWidth: true
                                placeholderText: "skin_default"
                                text: root.viewModel.AvatarSkinResourceName
                                onTextEdited: root.viewModel.AvatarSkinResourceName = text
                            }
                        }
                    }

                    // 界面语言
                    SectionHeader { text: qsTr("界面语言"); Layout.topMargin: 8 }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 16
                        Field {
                            label: qsTr("语言")
                            note: qsTr("保存后立即生效")
                            StyledComboBox {
                                objectName: "languageBox"
                                Layout.fillWidth: true
                                model: root.viewModel.Languages
                                currentIndex: root.viewModel.LanguageIndex
                                onActivated: index => root.viewModel.LanguageIndex = index
                            }
                        }
                        Item { Layout.fillWidth: true; Layout.preferredWidth: 1 }
                    }

                    FloorViewConfigSection {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        viewModel: root.viewModel.FloorView
                    }
                }
            }

            // Footer.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    height: 1
                    color: Theme.overlayBorder
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 24
                    anchors.rightMargin: 24
                    StyledButton {
                        objectName: "configCancelButton"
                        text: qsTr("取消")
                        styleClass: "secondary"
                        command: root.viewModel.CloseCommand
                    }
                    // Why the last save did not happen; the panel stays open with it.
                    StyledText {
                        objectName: "saveErrorText"
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        text: root.viewModel.SaveError
                        color: Theme.warningColor
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignRight
                    }
                    StyledButton {
                        objectName: "configSaveButton"
                        text: qsTr("保存配置")
                        styleClass: "primary"
                        command: root.viewModel.SaveCommand
                    }
                }
            }
        }
    }
}
