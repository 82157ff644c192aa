import QtQuick 2.12
import QtQuick.Window 2.2
import "theme"

// A question that must be answered before anything else: the close question
// during an update, the factory restore and the disconnect. It fills the
// page (or window) that declares it and is drawn above everything on it,
// the function pages made later as well, with what lies behind dimmed; it
// takes every click, and keeps the keyboard: Tab and Shift+Tab go round its
// two buttons, Enter or Space presses the focused one, Escape cancels.
// Answered or cancelled, the focus goes back to the control that had it
// when the question opened.
FocusScope {
    id: root
    objectName: "ui_confirm"
    anchors.fill: parent
    visible: false
    z: 1000

    property string text: ""
    property string confirm_text: qsTr("确定")
    property string cancel_text: qsTr("取消")

    signal accepted()
    signal rejected()

    // Where the keyboard focus goes back to when the question is answered.
    property Item return_focus: null

    function open() {
        if (root.visible)
            return
        root.return_focus = root.Window.activeFocusItem
        root.visible = true
        confirm.forceActiveFocus()
    }

    function close() {
        if (!root.visible)
            return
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
    // The question itself holds the focus (a click on its box): Tab leads
    // back into its buttons, never to the page behind.
    Keys.onTabPressed: confirm.forceActiveFocus(Qt.TabFocusReason)
    Keys.onBacktabPressed: cancel.forceActiveFocus(Qt.BacktabFocusReason)

    // Catches the pointer for the page underneath.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel.accepted = true
    }

    Rectangle {
        objectName: "ui_confirm_dim"
        anchors.fill: parent
        color: "#99000000"
        radius: 10
    }

    Rectangle {
        id: box
        objectName: "ui_confirm_box"
        // The close question's sentence on one line in Chinese.
        width: 560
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
                KeyNavigation.tab: cancel
                KeyNavigation.backtab: cancel
                KeyNavigation.right: cancel
            }
            ItemQmlButton {
                id: cancel
                objectName: "ui_confirm_no"
                txt: root.cancel_text
                onButtonClick: root.reject()
                KeyNavigation.tab: confirm
                KeyNavigation.backtab: confirm
                KeyNavigation.left: confirm
            }
        }
    }
}
