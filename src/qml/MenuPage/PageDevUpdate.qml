import QtQuick 2.12
import QtQuick.Usr 1.0
import QtQuick.Layouts 1.3
import QtQuick.Dialogs 1.3
import QtQuick.Controls 2.5
import "../"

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
    signal page_return()

    onSelfDelete: root.destroy()

    // Turns the dialog's URL into a local path. "file:///C:/x.bin" keeps its
    // drive ("C:/x.bin"), "file:///home/u/x.bin" stays absolute
    // ("/home/u/x.bin"); percent escapes are decoded. Anything that is not a
    // local file URL (a network path) is returned unchanged.
    function local_path(url) {
        var s = String(url)
        var prefix = "file:///"
        if (s.indexOf(prefix) !== 0)
            return s
        var path = s.substring(prefix.length - 1)
        try {
            path = decodeURIComponent(path)
        } catch (e) {
            // a stray "%" that is no escape: keep the text as it came
        }
        if (/^\/[A-Za-z]:/.test(path))
            path = path.substring(1)
        return path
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
        updateinfo.text = txt
        if (txt === "success")
            enable_select()
    }

    function update_handle() {
        if (root.bin_path.length === 0) {
            set_update_info(qsTr("固件未选择"))
            return
        }
        updateinfo.text = qsTr("更新准备中....")
        disable_select()
        root.firmware_select(root.bin_path)
    }

    function disable_select() {
        btn.color = "white"
        select.color = "gray"
        select.border.color = "gray"
        ui_open.color = "gray"
        ui_open.border.color = "gray"
        ui_return.enabled = false
        btn_txt.color = "white"
        select.enabled = false
        ui_open.enabled = false
    }

    function enable_select() {
        ui_return.enabled = true
        select.enabled = true
        select.color = "transparent"
        select.border.color = "#1296db"
        btn.color = "#1296db"
        ui_open.enabled = true
        ui_open.color = "transparent"
        ui_open.border.color = "#1296db"
        btn_txt.color = "#1296db"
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
                width: 250
                height: 2
                color: "black"
                x: 100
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
                width: 250
                height: 2
                color: "black"
                x: 100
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
        source: "../res/return.png"
        width: 50
        height: 50
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 20

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onEntered: ui_return.scale = 1.1
            onExited: ui_return.scale = 1
            onClicked: root.return_to_main_menu()
        }
    }

    Rectangle {
        id: select
        width: 130
        height: 60
        color: "transparent"
        border.color: "#1296db"
        border.width: 2
        radius: 10
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 120

        Text {
            id: btn
            anchors.fill: parent
            text: qsTr("更新")
            color: "#1296db"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: "微软雅黑"
            font.pixelSize: 24
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            // A locked button keeps its look: the pointer leaving it after
            // the lock must not paint it as active again.
            onEntered: {
                if (!select.enabled)
                    return
                select.color = "#1296db"
                btn.color = "white"
            }
            onExited: {
                if (!select.enabled)
                    return
                select.color = "transparent"
                btn.color = "#1296db"
            }
            onClicked: root.update_handle()
        }
    }

    Rectangle {
        id: ui_open
        width: 130
        height: 60
        color: "transparent"
        border.color: "#1296db"
        border.width: 2
        radius: 10
        anchors.top: select.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: select.horizontalCenter

        Text {
            id: btn_txt
            anchors.fill: parent
            text: qsTr("打开")
            color: "#1296db"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: "微软雅黑"
            font.pixelSize: 24
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            // A locked button keeps its look: the pointer leaving it after
            // the lock must not paint it as active again.
            onEntered: {
                if (!ui_open.enabled)
                    return
                ui_open.color = "#1296db"
                btn_txt.color = "white"
            }
            onExited: {
                if (!ui_open.enabled)
                    return
                ui_open.color = "transparent"
                btn_txt.color = "#1296db"
            }
            onClicked: filePath.open()
        }
    }

    Rectangle {
        width: 350
        height: 30
        color: "transparent"
        anchors.bottom: select.top
        anchors.bottomMargin: 30
        anchors.horizontalCenter: select.horizontalCenter

        Text {
            id: updateinfo
            anchors.fill: parent
            text: ""
            color: "red"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: "微软雅黑"
            font.pixelSize: 18
        }
    }

    Rectangle {
        width: 350
        height: 30
        color: "transparent"
        anchors.top: ui_open.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: ui_open.horizontalCenter

        Text {
            id: selectinfo
            anchors.fill: parent
            text: root.bin_name.length === 0 ? ""
                  : qsTr("固件：") + root.bin_name + (root.bin_model.length === 0 ? "" : qsTr("（型号：") + root.bin_model + qsTr("）"))
            color: "red"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: "微软雅黑"
            font.pixelSize: 18
        }
    }

    FileDialog {
        id: filePath
        title: qsTr("选择升级文件")
        nameFilters: [qsTr("BIN文件(*.bin)")]
        folder: root.path_url(root.bin_path)
        onAccepted: root.file_chosen(filePath.fileUrl)
    }
}
