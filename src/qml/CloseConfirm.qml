import QtQuick 2.12
import "theme"

// Asks before the window closes while an update runs: closing stops the
// update, which leaves the module in its boot loader. Covers the whole window
// and takes every click, so nothing else is pressed meanwhile.
Rectangle {
    id: root
    objectName: "ui_closeconfirm"
    anchors.fill: parent
    color: "#80000000"
    visible: false

    signal confirmed()
    signal refused()

    function ask() {
        root.visible = true
    }

    function confirm() {
        root.visible = false
        root.confirmed()
    }

    function refuse() {
        root.visible = false
        root.refused()
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }

    Keys.onEscapePressed: root.refuse()

    Rectangle {
        width: 560
        height: 220
        radius: 10
        color: "white"
        border.color: Theme.accent
        border.width: 2
        anchors.centerIn: parent

        Text {
            objectName: "ui_closeconfirm_text"
            anchors.top: parent.top
            anchors.topMargin: 30
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 60
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "red"
            font.family: Theme.font_family
            font.pixelSize: Theme.text_medium
            text: qsTr("升级进行中，关闭后模块将停留在引导程序中。确定关闭？")
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 25
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 60

            ItemQmlButton {
                objectName: "ui_closeconfirm_yes"
                txt: qsTr("确定")
                onButtonClick: root.confirm()
            }

            ItemQmlButton {
                objectName: "ui_closeconfirm_no"
                txt: qsTr("取消")
                onButtonClick: root.refuse()
            }
        }
    }
}
