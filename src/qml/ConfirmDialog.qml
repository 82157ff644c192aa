import QtQuick 2.12
import QtQuick.Window 2.2
import "theme"

// A question over the page for a step that cannot be undone: the page behind
// takes no clicks while it is open. Enter confirms (or activates the focused
// button), Escape cancels.
FocusScope {
    id: root
    objectName: "ui_confirm"
    anchors.fill: parent
    visible: false
    z: 100

    property string text: ""
    property string confirm_text: qsTr("确定")
    property string cancel_text: qsTr("取消")

    signal accepted()
    signal rejected()

    // Where the keyboard focus goes back to when the question is answered.
    property Item return_focus: null

    function open() {
        root.return_focus = root.Window.activeFocusItem
        root.visible = true
        confirm.forceActiveFocus()
    }

    function close() {
        root.visible = false
        if (root.return_focus && root.return_focus.visible)
            root.return_focus.forceActiveFocus()
        root.return_focus = null
    }

    function accept() {
        close()
        root.accepted()
    }

    function reject() {
        close()
        root.rejected()
    }

    Keys.onReturnPressed: root.accept()
    Keys.onEnterPressed: root.accept()
    Keys.onEscapePressed: root.reject()

    // Catches the pointer for the page underneath.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: {}
    }

    Rectangle {
        anchors.fill: parent
        color: "#aacfdbe7"
        radius: 10
    }

    Rectangle {
        id: box
        width: 520
        height: question.implicitHeight + 150
        anchors.centerIn: parent
        radius: 10
        color: "white"
        border.color: Theme.accent
        border.width: 2

        Text {
            id: question
            objectName: "ui_confirm_text"
            x: 30
            y: 30
            width: box.width - 60
            text: root.text
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "black"
            font.family: Theme.font_family
            font.pixelSize: Theme.text_medium
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30
            spacing: 60

            ItemQmlButton {
                id: confirm
                objectName: "ui_confirm_yes"
                txt: root.confirm_text
                onButtonClick: root.accept()
            }
            ItemQmlButton {
                objectName: "ui_confirm_no"
                txt: root.cancel_text
                onButtonClick: root.reject()
            }
        }
    }
}
