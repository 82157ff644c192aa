import QtQuick 2.12
import QtQuick.Controls 2.5
import "../theme"
import "../"
import "../Keyboard.js" as Keyboard

// Calibration page: starts the module's calibration and waits, without a
// limit, until the application reports its end through end_calibration().
Item {
    id: root
    width: 800
    height: 600

    signal selfDelete()
    signal page_return()
    signal start_calibration()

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

    function calibration_work() {
        ui_return.enabled = false
        select.enabled = false
        info.text = qsTr("校准中...")
        busy.running = true
        root.start_calibration()
    }

    function end_calibration() {
        info.text = qsTr("校准完成!")
        busy.running = false
        ui_return.enabled = true
        select.enabled = true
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

    // The instruction wraps onto a second line where it is longer than the
    // box; what follows moves down with it.
    Item {
        id: title
        width: 700
        height: Math.max(48, instruction.implicitHeight)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 120

        Text {
            id: instruction
            anchors.fill: parent
            wrapMode: Text.WordWrap
            text: qsTr("将所有通道与校准源正确连接后点击<开始>按钮进行校准")
            textFormat: Text.PlainText
            color: "red"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font_family
            font.pixelSize: Theme.text_large
        }
    }

    Item {
        width: 400
        height: 48
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: title.bottom
        anchors.topMargin: 30

        Text {
            id: info
            anchors.fill: parent
            text: ""
            color: Theme.accent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font_family
            font.pixelSize: Theme.text_large
        }
    }

    Rectangle {
        id: select
        objectName: "ui_start"
        width: 130
        height: 60
        color: "transparent"
        border.color: Theme.accent
        border.width: 2
        radius: 10
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: title.bottom
        anchors.topMargin: 220

        activeFocusOnTab: true
        Keys.onPressed: {
            if (Keyboard.activates(event)) {
                event.accepted = true
                root.calibration_work()
            }
        }
        // The click that starts a calibration leaves the pointer on the
        // button: while it is locked it looks plain, not pressed, and once
        // unlocked it stays plain until the pointer comes onto it again.
        onEnabledChanged: {
            select.color = "transparent"
            btn.color = Theme.accent
        }

        FocusRing {}

        Text {
            id: btn
            anchors.fill: parent
            text: qsTr("开始")
            color: Theme.accent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font_family
            font.pixelSize: Theme.text_large
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            // A locked button keeps its look: the pointer leaving it after
            // the lock must not paint it as active again.
            onEntered: {
                if (!select.enabled)
                    return
                select.color = Theme.accent
                btn.color = "white"
            }
            onExited: {
                if (!select.enabled)
                    return
                select.color = "transparent"
                btn.color = Theme.accent
            }
            onClicked: root.calibration_work()
        }
    }

    BusyIndicator {
        id: busy
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: select.top
        anchors.bottomMargin: 30
        running: false
    }
}
