import QtQuick 2.12
import QtQuick.Usr 1.0
import "theme"
import "Keyboard.js" as Keyboard

// First page: product slide show, port picker, connect button, status line
// and the ripple gauge that runs while a connection is being made.
Item {
    id: root
    objectName: "ui_pagewelcome"
    anchors.fill: parent

    // Set by the display adapter when the module has answered its identity
    // query; without it the main menu is not shown.
    property bool module_answered: false
    // Why the chosen port did not open, under "通讯口打开异常!" (MainLogic).
    property string port_error_cause: ""

    signal ui_dev_connect(string name)
    signal ui_enter_mainpage()
    signal selfDelete()

    onSelfDelete: root.destroy()

    // The page holds the keyboard focus whenever it is shown. Tab leads to
    // the connect button, then to the port picker below it (reading order),
    // and back.
    Component.onCompleted: if (visible) root.forceActiveFocus()
    onVisibleChanged: if (visible) root.forceActiveFocus()
    Keys.onTabPressed: ui_connect.forceActiveFocus(Qt.TabFocusReason)
    Keys.onBacktabPressed: ui_com.forceActiveFocus(Qt.BacktabFocusReason)

    function run_start() {
        wait.run = true
        ui_connect.visible = false
        ui_com.enabled = false
        ui_error.txt = ""
        root.port_error_cause = ""
        root.module_answered = false
        root.ui_dev_connect(ui_com.comname)
    }

    function run_finished() {
        ui_connect.visible = true
        ui_com.enabled = true
        if (ui_error.txt === "" && root.module_answered) {
            root.visible = false
            root.ui_enter_mainpage()
        }
    }

    ItemQmlImage {
        x: 32
        y: 80
        width: 320
        height: 480
        visible: root.visible
    }

    ItemText {
        width: 120
        height: 27
        anchors.right: ui_com.left
        anchors.rightMargin: 10
        anchors.verticalCenter: ui_com.verticalCenter
        txt: qsTr("通讯串口:")
    }

    SerialComList {
        id: ui_com
        objectName: "ui_seriallist"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
    }

    Rectangle {
        id: ui_connect
        objectName: "ui_connect"
        x: 470
        y: 246
        width: 270
        height: 50
        radius: 4
        color: "#E0E0E0"
        // Above the status lines, which take every click on them: a long
        // cause pushes the module state down over the button.
        z: 1
        activeFocusOnTab: true
        Keys.onPressed: {
            if (Keyboard.activates(event)) {
                event.accepted = true
                root.run_start()
            }
        }

        FocusRing { radius: 8 }

        ItemText {
            x: 0
            y: 8
            width: 160
            height: 30
            txt: qsTr("连接")
        }

        Rectangle {
            width: 110
            height: ui_connect.height
            radius: ui_connect.radius
            anchors.right: parent.right
            color: "#0071BC"

            ItemText {
                width: parent.width
                height: 44
                txt: ">"
                txtcolor: "white"
            }
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onEntered: ui_connect.scale = 1.05
            onExited: ui_connect.scale = 1
            onClicked: root.run_start()
        }
    }

    ItemText {
        id: ui_error
        objectName: "ui_info"
        width: 270
        height: 30
        anchors.bottom: ui_connect.top
        anchors.bottomMargin: 80
        anchors.horizontalCenter: ui_connect.horizontalCenter
        txtcolor: "red"
        txt: ""
    }

    // A module that gave no identity is most often not reached at all: the
    // line under the status points at what to check. A port that did not
    // open gives its cause there.
    Text {
        id: ui_error_hint
        objectName: "ui_info_hint"
        // A cause is the system's or a device server's sentence, which may
        // be long: it goes on in a second line rather than shrinking away.
        property string txt: ui_error.txt === qsTranslate("UpdateOutcome", "获取MAC标签失败") ? qsTranslate("UpdateOutcome", "请检查串口、接线和模块电源")
                             : ui_error.txt === qsTranslate("UpdateOutcome", "通讯口打开异常!") ? root.port_error_cause : ""
        width: 330
        // Without a text the line keeps its one-line box: an empty Text is
        // as tall as its font's line, which a substituted font (Wine's for
        // the theme's family) makes three times as tall, pushing the module
        // state onto the connect button.
        height: text.length > 0 ? Math.max(24, contentHeight) : 24
        anchors.top: ui_error.bottom
        anchors.topMargin: 6
        anchors.horizontalCenter: ui_error.horizontalCenter
        text: txt
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: "red"
        font.family: Theme.font_family
        font.pixelSize: Theme.text_medium
    }

    // What the module runs after an update that failed or was cut off.
    ItemText {
        objectName: "ui_module_state"
        width: 330
        height: 30
        anchors.top: ui_error_hint.bottom
        anchors.horizontalCenter: ui_error.horizontalCenter
        txtcolor: "red"
        txt: ""
    }

    ItemWaterRipple {
        id: wait
        objectName: "ui_waterripple"
        x: 450
        y: 190
        width: 330
        height: 220
        onRunend: root.run_finished()
    }

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        font.family: Theme.font_family
        font.pixelSize: 16
        text: "ver" + Qt.application.version
    }
}
