import QtQuick 2.12
import QtQuick.Usr 1.0
import QtQuick.Layouts 1.3
import "../"
import "../theme"
import "../Keyboard.js" as Keyboard

// Device status page: shows the adapter's running status written by the
// application and asks it for fresh values.
Item {
    id: root
    width: 800
    height: 600

    property var statusinfo: ["", "", "", "", "", "", "", ""]
    // One caption width for every row, room for the longest caption at the
    // rows' height: every caption is drawn at the same size.
    readonly property int caption_width: 245

    signal selfDelete()
    signal page_return()
    signal dev_status_refresh()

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

    function status_text(index) {
        var v = root.statusinfo[index]
        return v === undefined || v === null ? "" : String(v)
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

    ColumnLayout {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 10
        anchors.topMargin: 104
        spacing: 30

        ItemQmlText {
            Layout.preferredWidth: 440
            Layout.preferredHeight: 26
            titleWidth: root.caption_width
            title: qsTr("运行时间：")
            text: root.status_text(0)
        }
        ItemQmlText {
            Layout.preferredWidth: 440
            Layout.preferredHeight: 26
            titleWidth: root.caption_width
            title: qsTr("MAC地址：")
            text: root.status_text(1)
        }
        ItemQmlText {
            Layout.preferredWidth: 440
            Layout.preferredHeight: 26
            titleWidth: root.caption_width
            title: qsTr("适配器IP：")
            text: root.status_text(2)
        }
        // The port number is the last element but belongs beside the address.
        ItemQmlText {
            Layout.preferredWidth: 440
            Layout.preferredHeight: 26
            titleWidth: root.caption_width
            title: qsTr("端口号：")
            text: root.status_text(7)
        }
        ItemQmlText {
            Layout.preferredWidth: 440
            Layout.preferredHeight: 26
            titleWidth: root.caption_width
            title: qsTr("IO总数量：")
            text: root.status_text(3)
        }
        // The slot lists below may be long (32 slots): their values get the
        // width up to the refresh button and wrap onto a second line.
        ItemQmlText {
            Layout.preferredWidth: 440
            Layout.preferredHeight: 26
            titleWidth: root.caption_width
            title: qsTr("IO在线数量：")
            text: root.status_text(4)
        }
        ItemQmlText {
            objectName: "slots_5"
            Layout.preferredWidth: 540
            Layout.preferredHeight: 26
            titleWidth: root.caption_width
            wrap: true
            title: qsTr("IO离线卡槽：")
            text: root.status_text(5)
        }
        ItemQmlText {
            objectName: "slots_6"
            Layout.preferredWidth: 540
            Layout.preferredHeight: 26
            titleWidth: root.caption_width
            wrap: true
            title: qsTr("IO配置异常卡槽：")
            text: root.status_text(6)
        }
    }

    Rectangle {
        id: select
        objectName: "ui_refresh"
        width: 130
        height: 60
        color: "transparent"
        border.color: Theme.accent
        border.width: 2
        radius: 10
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 120

        activeFocusOnTab: true
        Keys.onPressed: {
            if (Keyboard.activates(event)) {
                event.accepted = true
                root.dev_status_refresh()
            }
        }

        FocusRing {}

        Text {
            id: btn
            anchors.fill: parent
            text: qsTr("刷新")
            color: Theme.accent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font_family
            font.pixelSize: Theme.text_large
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onEntered: {
                select.color = Theme.accent
                btn.color = "white"
            }
            onExited: {
                select.color = "transparent"
                btn.color = Theme.accent
            }
            onClicked: root.dev_status_refresh()
        }
    }
}
