import QtQuick 2.12
import "theme"

// The framed accent button; filled with the accent colour while the pointer
// is over it. A locked button is grey, takes no clicks and shows no hover;
// once unlocked it looks plain until the pointer comes onto it again.
Rectangle {
    id: root
    // At least 130 wide; a longer text widens the button.
    implicitWidth: Math.max(130, btn.implicitWidth + 24)
    implicitHeight: 60
    color: root.locked ? "gray" : (root.lit ? Theme.accent : "transparent")
    border.color: root.locked ? "gray" : Theme.accent
    border.width: 2
    radius: 10
    enabled: !root.locked

    property string txt: ""
    property bool locked: false
    // The pointer is over the button (and it is not locked).
    property bool lit: false

    signal buttonClick()

    onLockedChanged: root.lit = false

    // Reached with Tab; Enter or Space presses it.
    activeFocusOnTab: true
    Keys.onReturnPressed: root.buttonClick()
    Keys.onEnterPressed: root.buttonClick()
    Keys.onSpacePressed: root.buttonClick()

    Text {
        id: btn
        anchors.fill: parent
        text: root.txt
        color: root.locked || root.lit ? "white" : Theme.accent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font_family
        font.pixelSize: Theme.text_large
    }

    FocusRing {}

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: root.lit = !root.locked
        onExited: root.lit = false
        onClicked: root.buttonClick()
    }
}
