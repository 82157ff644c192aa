import QtQuick 2.12
import QtQuick.Usr 1.0
import "theme"
import "Keyboard.js" as Keyboard

// Main menu of a connected module: its model line, the function buttons that
// suit it and the disconnect button. A function button opens its page over the
// whole window and hides the menu until the page returns. The buttons are made
// when the menu is first shown: the window starts on the welcome page, and
// many starts never connect a module.
Item {
    id: root
    objectName: "ui_pagemainmenu"
    width: 800
    height: 600
    visible: false

    signal ui_dev_disconnect()
    signal ui_sub_menu_destory()
    signal menu_funcpage_create(int type, var widget)

    // Which optional function buttons the connected module is offered; the
    // application sets them while the menu may still be hidden.
    property bool functions_offered: true
    property bool calibration_offered: true
    // Set at the first showing, and kept: the buttons stay made from then on.
    property bool shown_once: false

    onVisibleChanged: {
        if (visible) {
            root.shown_once = true
            root.forceActiveFocus()
        }
    }

    // Tab leads into the buttons; Escape asks whether to disconnect.
    Keys.onTabPressed: Keyboard.enter_controls(root, event)
    Keys.onBacktabPressed: Keyboard.enter_controls(root, event)
    Keys.onEscapePressed: disconnect_question.open()

    function disconnect() {
        root.ui_dev_disconnect()
        root.visible = false
        root.clean_module_type()
    }

    readonly property var pageDocuments: [
        "./MenuPage/PageDevUpdate.qml",
        "./MenuPage/PageParamConfig.qml",
        "./MenuPage/PageDevStatus.qml",
        "./MenuPage/PageDevCalibration.qml"
    ]

    function clean_module_type() {
        ui_moduletype.txt = ""
    }

    function enable_func() {
        root.functions_offered = true
    }

    function disable_func() {
        root.functions_offered = false
    }

    function enable_calibration(en) {
        root.calibration_offered = en
    }

    function show_main_menu() {
        root.visible = true
    }

    function createQmlPage(type) {
        if (typeof type !== "number" || type !== Math.floor(type) || type < 0 || type >= pageDocuments.length)
            return
        var component = Qt.createComponent(pageDocuments[type])
        if (component.status !== Component.Ready) {
            console.warn("cannot load page", pageDocuments[type], component.errorString())
            return
        }
        var page = component.createObject(root.parent)
        if (page === null) {
            console.warn("cannot create page", pageDocuments[type])
            return
        }
        page.page_return.connect(root.show_main_menu)
        root.ui_sub_menu_destory.connect(page.selfDelete)
        root.visible = false
        root.menu_funcpage_create(type, page)
    }

    ItemText {
        id: ui_moduletype
        objectName: "ui_moduletype"
        x: 217
        y: 32
        width: 510
        height: 25
        txtcolor: "red"
        txt: ""
    }

    // The function buttons and the disconnect button.
    Loader {
        anchors.fill: parent
        active: root.shown_once
        sourceComponent: Component {
            Item {
                Row {
                    objectName: "ui_funcrow"
                    anchors.centerIn: parent
                    spacing: 100

                    Item {
                        id: ui_update
                        objectName: "ui_update"
                        width: 120
                        height: 160

                        activeFocusOnTab: true
                        Keys.onPressed: {
                            if (Keyboard.activates(event)) {
                                event.accepted = true
                                root.createQmlPage(0)
                            }
                        }

                        // The 130-pixel icon drawn inside the button's width,
                        // where its focus ring goes round it.
                        Image {
                            width: parent.width
                            height: parent.width
                            fillMode: Image.PreserveAspectFit
                            source: "./res/update.png"
                        }
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            onEntered: ui_update.scale = 1.1
                            onExited: ui_update.scale = 1
                            onClicked: root.createQmlPage(0)
                        }
                        // Under the icon; a caption too long for the
                        // button's width goes on in a second line.
                        Text {
                            anchors.top: parent.top
                            anchors.topMargin: 136
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            font.family: Theme.font_family
                            font.pixelSize: Theme.text_medium
                            text: qsTr("  固件升级")
                        }
                        FocusRing {}
                    }

                    Item {
                        id: ui_param
                        objectName: "ui_param"
                        visible: root.functions_offered
                        width: 120
                        height: 160

                        activeFocusOnTab: true
                        Keys.onPressed: {
                            if (Keyboard.activates(event)) {
                                event.accepted = true
                                root.createQmlPage(1)
                            }
                        }

                        // The 130-pixel icon drawn inside the button's width,
                        // where its focus ring goes round it.
                        Image {
                            width: parent.width
                            height: parent.width
                            fillMode: Image.PreserveAspectFit
                            source: "./res/param.png"
                        }
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            onEntered: ui_param.scale = 1.1
                            onExited: ui_param.scale = 1
                            onClicked: root.createQmlPage(1)
                        }
                        // Under the icon; a caption too long for the
                        // button's width goes on in a second line.
                        Text {
                            anchors.top: parent.top
                            anchors.topMargin: 136
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            font.family: Theme.font_family
                            font.pixelSize: Theme.text_medium
                            text: qsTr("  参数配置")
                        }
                        FocusRing {}
                    }

                    Item {
                        id: ui_stat
                        objectName: "ui_stat"
                        visible: root.functions_offered
                        width: 120
                        height: 160

                        activeFocusOnTab: true
                        Keys.onPressed: {
                            if (Keyboard.activates(event)) {
                                event.accepted = true
                                root.createQmlPage(2)
                            }
                        }

                        // The 130-pixel icon drawn inside the button's width,
                        // where its focus ring goes round it.
                        Image {
                            width: parent.width
                            height: parent.width
                            fillMode: Image.PreserveAspectFit
                            source: "./res/devsta.png"
                        }
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            onEntered: ui_stat.scale = 1.1
                            onExited: ui_stat.scale = 1
                            onClicked: root.createQmlPage(2)
                        }
                        // Under the icon; a caption too long for the
                        // button's width goes on in a second line.
                        Text {
                            anchors.top: parent.top
                            anchors.topMargin: 136
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            font.family: Theme.font_family
                            font.pixelSize: Theme.text_medium
                            text: qsTr("  设备状态")
                        }
                        FocusRing {}
                    }

                    Item {
                        id: ui_cal
                        objectName: "ui_cal"
                        visible: root.calibration_offered
                        width: 120
                        height: 160

                        activeFocusOnTab: true
                        Keys.onPressed: {
                            if (Keyboard.activates(event)) {
                                event.accepted = true
                                root.createQmlPage(3)
                            }
                        }

                        // The 130-pixel icon drawn inside the button's width,
                        // where its focus ring goes round it.
                        Image {
                            width: parent.width
                            height: parent.width
                            fillMode: Image.PreserveAspectFit
                            source: "./res/calibration.png"
                        }
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            onEntered: ui_cal.scale = 1.1
                            onExited: ui_cal.scale = 1
                            onClicked: root.createQmlPage(3)
                        }
                        // Under the icon; a caption too long for the
                        // button's width goes on in a second line.
                        Text {
                            anchors.top: parent.top
                            anchors.topMargin: 136
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            font.family: Theme.font_family
                            font.pixelSize: Theme.text_medium
                            text: qsTr("  参数校准")
                        }
                        FocusRing {}
                    }
                }

                Rectangle {
                    id: ui_disconnect
                    objectName: "ui_disconnect"
                    width: 120
                    height: 50
                    radius: 10
                    color: "transparent"
                    border.color: "#1E1E1E"
                    border.width: 2
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 20
                    activeFocusOnTab: true
                    Keys.onPressed: {
                        if (Keyboard.activates(event)) {
                            event.accepted = true
                            root.disconnect()
                        }
                    }

                    FocusRing {}

                    Text {
                        anchors.centerIn: parent
                        font.family: Theme.font_family
                        font.pixelSize: Theme.text_medium
                        text: qsTr("断开")
                    }

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: ui_disconnect.scale = 1.1
                        onExited: ui_disconnect.scale = 1
                        onClicked: root.disconnect()
                    }
                }
            }
        }
    }

    ConfirmDialog {
        id: disconnect_question
        objectName: "ui_disconnect_question"
        text: qsTr("断开与模块的连接吗？")
        confirm_text: qsTr("断开")
        onAccepted: root.disconnect()
    }
}
