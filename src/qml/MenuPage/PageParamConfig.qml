import QtQuick 2.12
import QtQuick.Usr 1.0
import QtQuick.Layouts 1.3
import Orvane.Rules 1.0
import "../"
import "../Keyboard.js" as Keyboard

// Parameter configuration page: edits an adapter's network and mapping
// parameters, checks them before a save and shows the module's answer.
Item {
    id: root
    width: 800
    height: 600

    property var paramlist: ["", "", "", "", "", "", "", ""]
    property string loginfo: ""
    property int dotcnt: 0
    property int dotwait: 0
    // Length of one waiting tick; the result stays up for ten ticks.
    property int tick_ms: 200

    // The connected module, named in the question before a factory restore.
    property string module_model: ""
    property string module_identity: ""

    signal selfDelete()
    signal page_return()
    signal ui_param_cfg(int type)
    // The wait for a command's result has ended without one.
    signal param_cfg_timeout()

    onSelfDelete: root.destroy()

    // The page takes the keyboard focus when it opens; Tab leads into its
    // controls, Escape goes back to the main menu when the return icon may.
    Component.onCompleted: root.forceActiveFocus()
    Keys.onTabPressed: Keyboard.enter_controls(root, event)
    Keys.onBacktabPressed: Keyboard.enter_controls(root, event)
    Keys.onEscapePressed: {
        if (ui_return.enabled)
            root.return_to_main_menu()
    }
    onParamlistChanged: param_init()

    readonly property var inputs: [p1, p2, p3, p4, p5, p6, p7, p8]

    // The fields are being filled from the module, not edited by the user.
    property bool filling: false

    function param_init() {
        console.log("param init")
        root.filling = true
        for (var i = 0; i < 8; i++) {
            var v = root.paramlist[i]
            root.inputs[i].set_txt(v === undefined || v === null ? "" : v)
        }
        root.filling = false
    }

    function store_param(index, value) {
        root.paramlist[index] = value
        if (!root.filling)
            clear_refusal()
    }

    // Returns the message that refuses a save, or "" when it may be sent:
    // the same checks as the command line's, made by the application.
    function save_check() {
        return PageRules.param_save_problem(root.paramlist)
    }

    // A refused save keeps its message and the outline of the field at
    // fault until the user changes a field: the user has to find and mend
    // it. So does a command the module never answered.
    property bool refusal_shown: false

    function show_refusal(refusal) {
        var field = refusal.index >= 0 ? " (field " + refusal.index + ": \"" + root.paramlist[refusal.index] + "\")" : ""
        console.log("save refused: " + refusal.message + field)
        for (var i = 0; i < 8; i++)
            root.inputs[i].flagged = i === refusal.index
        remind_info.text = refusal.message
        root.refusal_shown = true
    }

    function clear_refusal() {
        if (!root.refusal_shown)
            return
        root.refusal_shown = false
        for (var i = 0; i < 8; i++)
            root.inputs[i].flagged = false
        remind_info.text = ""
    }

    function button_clik_handle(type) {
        if (type === 1) {
            var refusal = PageRules.param_save_refusal(root.paramlist)
            if (refusal.message.length > 0) {
                show_refusal(refusal)
                return
            }
        }
        clear_refusal()
        root.enabled = false
        if (type === 0) {
            root.loginfo = qsTr("恢复中")
        } else if (type === 1) {
            root.loginfo = qsTr("保存中")
        } else {
            root.loginfo = qsTr("重启中")
        }
        root.ui_param_cfg(type)
        root.dotcnt = 0
        root.dotwait = 0
        remind_info.text = root.loginfo
        wait_timer.start()
        console.log(root.paramlist)
    }

    function wait_time_handle() {
        if (root.dotcnt === 0) {
            remind_info.text = root.loginfo
        } else if (root.dotcnt === 1) {
            remind_info.text = root.loginfo + "."
        } else if (root.dotcnt === 2) {
            remind_info.text = root.loginfo + ".."
        } else {
            remind_info.text = root.loginfo + "..."
            root.dotcnt = 0
            return
        }
        root.dotcnt += 1
        root.dotwait += 1
        if (root.dotwait > 100)
            time_out()
    }

    // The wait is over without a result: the page is free again, and the
    // message stays until a field changes.
    function time_out() {
        wait_timer.stop()
        remind_timer.stop()
        remind_info.text = qsTr("配置超时,请重试!")
        root.refusal_shown = true
        root.loginfo = ""
        root.enabled = true
        root.param_cfg_timeout()
    }

    function ui_show_param_result(txt) {
        remind_info.text = txt
        wait_timer.stop()
        remind_timer.restart()
    }

    function timeout_handle() {
        console.log("save success")
        remind_info.text = ""
        root.loginfo = ""
        root.enabled = true
    }

    // A model or identity is read whole: a line never breaks at its hyphens
    // (a word joiner after each).
    function model_name_unbroken(name) {
        return String(name).replace(/-/g, "-\u2060")
    }

    function return_to_main_menu() {
        root.page_return()
        root.selfDelete()
    }

    Image {
        id: ui_return
        objectName: "ui_return"
        source: "../res/return.png"
        width: 50
        height: 50
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 20

        activeFocusOnTab: true
        Keys.onPressed: {
            if (Keyboard.activates(event)) {
                event.accepted = true
                root.return_to_main_menu()
            }
        }

        FocusRing {}

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onEntered: ui_return.scale = 1.1
            onExited: ui_return.scale = 1
            onClicked: root.return_to_main_menu()
        }
    }

    ItemQmlText {
        id: remind_info
        width: 400
        height: 40
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 50
        txtcol: "red"
    }

    // Right of the middle, clear of the return icon on the left.
    GridLayout {
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: 25
        columns: 2
        rows: 4
        columnSpacing: 20
        rowSpacing: 50

        ItemInput {
            id: p1
            Layout.preferredWidth: 330
            Layout.preferredHeight: 30
            title: qsTr("IP地址：")
            remind: qsTr("格式：192.168.2.100")
            onValueChanged: root.store_param(0, value)
        }
        ItemInput {
            id: p2
            Layout.preferredWidth: 330
            Layout.preferredHeight: 30
            title: qsTr("DI基地址：")
            remind: qsTr("最大65535")
            onValueChanged: root.store_param(1, value)
        }
        ItemInput {
            id: p3
            Layout.preferredWidth: 330
            Layout.preferredHeight: 30
            title: qsTr("子网掩码：")
            remind: qsTr("格式：255.255.255.0")
            onValueChanged: root.store_param(2, value)
        }
        ItemInput {
            id: p4
            Layout.preferredWidth: 330
            Layout.preferredHeight: 30
            title: qsTr("DO基地址：")
            remind: qsTr("最大65535")
            onValueChanged: root.store_param(3, value)
        }
        ItemInput {
            id: p5
            Layout.preferredWidth: 330
            Layout.preferredHeight: 30
            title: qsTr("网关：")
            remind: qsTr("格式：192.168.2.1")
            onValueChanged: root.store_param(4, value)
        }
        ItemInput {
            id: p6
            Layout.preferredWidth: 330
            Layout.preferredHeight: 30
            title: qsTr("AI基地址：")
            remind: qsTr("最大值65535")
            onValueChanged: root.store_param(5, value)
        }
        ItemInput {
            id: p7
            Layout.preferredWidth: 330
            Layout.preferredHeight: 30
            title: qsTr("连接保持时间：")
            remind: qsTr("单位ms")
            onValueChanged: root.store_param(6, value)
        }
        ItemInput {
            id: p8
            Layout.preferredWidth: 330
            Layout.preferredHeight: 30
            title: qsTr("AO基地址：")
            remind: qsTr("最大值65535")
            onValueChanged: root.store_param(7, value)
        }
    }

    RowLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        spacing: 100

        ItemQmlButton {
            objectName: "ui_restore"
            txt: qsTr("出厂恢复")
            onButtonClick: restore_question.open()
        }
        ItemQmlButton {
            objectName: "ui_restart"
            txt: qsTr("重启")
            onButtonClick: root.button_clik_handle(2)
        }
        ItemQmlButton {
            objectName: "ui_save"
            txt: qsTr("保存")
            onButtonClick: root.button_clik_handle(1)
        }
    }

    // A factory restore overwrites the adapter's network settings and can
    // cut it off from its network: it is asked first. Restart is not.
    ConfirmDialog {
        id: restore_question
        objectName: "ui_restore_question"
        text: qsTr("出厂恢复将用出厂设置覆盖模块 %1（%2）的网络参数，模块可能因此与网络断开。确定恢复吗？")
              .arg(root.model_name_unbroken(root.module_model.length > 0 ? root.module_model : qsTr("未知型号")))
              .arg(root.model_name_unbroken(root.module_identity.length > 0 ? root.module_identity : qsTr("标识未知")))
        confirm_text: qsTr("恢复")
        onAccepted: root.button_clik_handle(0)
    }

    Timer {
        id: remind_timer
        interval: root.tick_ms * 10
        repeat: false
        running: false
        onTriggered: root.timeout_handle()
    }

    Timer {
        id: wait_timer
        interval: root.tick_ms
        repeat: true
        running: false
        onTriggered: root.wait_time_handle()
    }
}
