import QtQuick 2.12
import QtQuick.Usr 1.0
import QtQuick.Layouts 1.3
import QtQuick.Window 2.2
import Orvane.Rules 1.0
import "../"
import "../theme"
import "../Keyboard.js" as Keyboard

// Firmware update page: shows the module's versions, lets the user pick an
// image and starts the update; locked while the update runs.
Item {
    id: root
    width: 800
    height: 600

    property string bin_path: ""
    property string bin_name: ""
    // The image's model, named beside the file when the module could not
    // tell its own (held in its boot loader).
    property string bin_model: ""
    property var appinfo: ["", "", ""]
    property var bootinfo: ["", "", ""]

    signal selfDelete()
    signal firmware_select(string path)
    // The answer to the question whether the image suits a module in its
    // boot loader whose model is unknown.
    signal model_confirmed()
    signal model_declined()
    signal page_return()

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

    // The dialog's URL as a local path, converted as the application does.
    function local_path(url) {
        return PageRules.local_path(String(url))
    }

    // The URL the file dialog opens with: the chosen file's, or "file:///".
    function path_url(path) {
        if (path.length === 0)
            return "file:///"
        if (path.indexOf("file:") === 0)
            return path
        if (path.indexOf("//") === 0)
            return "file:" + path
        if (path.charAt(0) === "/")
            return "file://" + path
        return "file:///" + path
    }

    // A new choice starts afresh: no earlier result or reminder stays beside
    // the new file name.
    function file_chosen(url) {
        root.bin_path = local_path(url)
        root.bin_name = root.bin_path.substring(root.bin_path.lastIndexOf("/") + 1)
        root.bin_model = ""
        updateinfo.text = ""
        console.log(root.bin_path)
        console.log(root.bin_name)
    }

    function set_update_info(txt) {
        updateinfo.text = root.clause_lines(txt)
        root.waited_steps = 0
        wait_clock.restart()
        if (txt === "success")
            enable_select()
    }

    // A status line too wide for its box goes on in further lines at clause
    // boundaries (before "（" or after "，", ", " and the like), else
    // between words, each time where the two parts come out most even;
    // never inside a word or a number.
    function clause_lines(txt) {
        var lines = String(txt).split("\n")
        for (var i = 0; i < lines.length; i++)
            lines[i] = root.break_line(lines[i])
        return lines.join("\n")
    }

    function break_line(line) {
        if (status_metrics.advanceWidth(line) <= updateinfo.width)
            return line
        var at = root.most_even_break(line, function (before, after) {
            return "（(".indexOf(before) >= 0 || "，,：:；;、）)".indexOf(after) >= 0
        })
        if (at < 0)
            at = root.most_even_break(line, function (before, after) { return after === " " })
        if (at < 0)
            return line
        return root.break_line(line.substring(0, at).trim()) + "\n" + root.break_line(line.substring(at).trim())
    }

    // The break position (the first character of the second part) among
    // those `allowed` (the characters either side) whose wider part is the
    // narrowest; -1 when there is none.
    function most_even_break(line, allowed) {
        var best = -1
        var best_width = Infinity
        for (var at = 1; at < line.length; at++) {
            if (!allowed(line[at], line[at - 1]))
                continue
            var widest = Math.max(status_metrics.advanceWidth(line.substring(0, at).trim()),
                                  status_metrics.advanceWidth(line.substring(at).trim()))
            if (widest < best_width) {
                best_width = widest
                best = at
            }
        }
        return best
    }

    // While an update runs, a status that has not changed for two steps of
    // the clock says under it that the module is being waited for, and
    // how long; every new status starts the count again.
    property int wait_step_ms: 1000
    property int waited_steps: 0

    function update_handle() {
        if (root.bin_path.length === 0) {
            set_update_info(qsTr("固件未选择"))
            return
        }
        disable_select()
        set_update_info(qsTr("更新准备中...."))
        root.firmware_select(root.bin_path)
    }

    // The update refused an image for a module in its boot loader that told
    // no model and is not remembered: the user decides, the page stays locked.
    function ask_model_unknown(image_model) {
        model_question.image_model = image_model
        model_question.open()
    }

    // While an update runs the buttons and the return icon are locked.
    property bool locked: false

    function disable_select() {
        root.locked = true
    }

    function enable_select() {
        root.locked = false
    }

    // The file dialog (FirmwareFileDialog.qml), made at the first click on
    // the open button and kept with the page; it opens in the folder of the
    // file chosen last.
    property var filePath: null

    function open_file_dialog() {
        if (root.filePath === null) {
            var component = Qt.createComponent("FirmwareFileDialog.qml")
            if (component.status !== Component.Ready) {
                console.warn("cannot load the file dialog", component.errorString())
                return
            }
            var dialog = component.createObject(root)
            dialog.title = qsTr("选择升级文件")
            dialog.nameFilters = [qsTr("BIN文件(*.bin)")]
            dialog.folder = Qt.binding(function () { return root.path_url(root.bin_path) })
            dialog.accepted.connect(function () {
                root.file_chosen(dialog.fileUrl)
                root.file_dialog_closed()
            })
            dialog.rejected.connect(root.file_dialog_closed)
            root.filePath = dialog
        }
        root.filePath.open_over(root.Window.window)
    }

    // Chosen or cancelled, the keyboard comes back to the window, on the
    // open button (not the return icon, where Enter would leave the page).
    function file_dialog_closed() {
        if (root.Window.window)
            root.Window.window.requestActivate()
        ui_open.forceActiveFocus()
    }

    function return_to_main_menu() {
        root.page_return()
        root.selfDelete()
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: 120
        spacing: 30

        ItemQmlText {
            Layout.preferredWidth: 400
            Layout.preferredHeight: 26
            title: qsTr("应用程序   ")
            Rectangle {
                x: parent.title_start
                width: 350 - x
                height: 2
                color: "black"
                anchors.bottom: parent.bottom
            }
        }
        ItemQmlText {
            Layout.preferredWidth: 400
            Layout.preferredHeight: 26
            title: qsTr("固件版本：")
            text: root.appinfo[0]
        }
        ItemQmlText {
            Layout.preferredWidth: 400
            Layout.preferredHeight: 26
            title: qsTr("引导程序   ")
            Rectangle {
                x: parent.title_start
                width: 350 - x
                height: 2
                color: "black"
                anchors.bottom: parent.bottom
            }
        }
        ItemQmlText {
            Layout.preferredWidth: 400
            Layout.preferredHeight: 26
            title: qsTr("固件版本：")
            text: root.bootinfo[0]
        }
    }

    Image {
        id: ui_return
        objectName: "ui_return"
        source: "../res/return.png"
        width: 50
        height: 50
        enabled: !root.locked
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

    ItemQmlButton {
        id: select
        objectName: "ui_update_start"
        txt: qsTr("更新")
        locked: root.locked
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 120
        onButtonClick: root.update_handle()
    }

    ItemQmlButton {
        id: ui_open
        objectName: "ui_open"
        txt: qsTr("打开")
        locked: root.locked
        anchors.top: select.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: select.horizontalCenter
        onButtonClick: root.open_file_dialog()
    }

    Rectangle {
        width: 350
        height: 30
        color: "transparent"
        anchors.bottom: select.top
        anchors.bottomMargin: 30
        anchors.horizontalCenter: select.horizontalCenter

        // A status of several lines grows upwards, clear of the notice and
        // the button below.
        Text {
            id: updateinfo
            anchors.fill: parent
            text: ""
            wrapMode: Text.WordWrap
            color: "red"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignBottom
            font.family: Theme.font_family
            font.pixelSize: Theme.text_medium
        }

        FontMetrics {
            id: status_metrics
            font: updateinfo.font
        }

        Text {
            objectName: "ui_update_wait"
            width: parent.width
            y: parent.height + 2
            visible: root.locked && root.waited_steps >= 2
            text: visible ? qsTr("等待模块应答…（%1 秒）").arg(Math.round(root.waited_steps * root.wait_step_ms / 1000)) : ""
            color: "#7A7A7A"
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.font_family
            font.pixelSize: Theme.text_medium
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
        }

        Timer {
            id: wait_clock
            interval: root.wait_step_ms
            repeat: true
            running: root.locked
            onTriggered: root.waited_steps += 1
        }
    }

    Rectangle {
        width: 350
        height: 30
        color: "transparent"
        anchors.top: ui_open.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: ui_open.horizontalCenter

        // A long file name goes on in further lines below.
        Text {
            id: selectinfo
            width: parent.width
            height: Math.max(parent.height, implicitHeight)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            text: root.bin_name.length === 0 ? ""
                  : qsTr("固件：") + root.bin_name + (root.bin_model.length === 0 ? "" : qsTr("（型号：") + root.bin_model + qsTr("）"))
            color: "red"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font_family
            font.pixelSize: Theme.text_medium
        }
    }

    ConfirmDialog {
        id: model_question
        objectName: "ui_model_question"
        property string image_model: ""
        text: qsTr("模块在引导程序中，型号未知。固件的型号为 %1，确定写入吗？")
              .arg(image_model.length > 0 ? image_model : qsTr("未知型号"))
        confirm_text: qsTr("写入")
        onAccepted: root.model_confirmed()
        onRejected: root.model_declined()
    }
}
