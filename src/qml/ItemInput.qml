import QtQuick 2.12
import QtQuick.Controls 2.5
import "theme"

// A titled input field for numbers and dotted addresses. `value` follows the
// field; writing `value` from outside does not change the field.
Item {
    id: root
    width: 350
    height: 30

    property string title: ""
    property string value: ""
    property string remind: ""
    // Outlined in red: the page refused a save because of this field.
    property bool flagged: false

    function clean_txt() {
        input.text = ""
    }

    function set_txt(txt) {
        input.text = (txt === undefined || txt === null) ? "" : String(txt)
    }

    Rectangle {
        width: 180
        height: root.height
        color: "transparent"

        Text {
            anchors.fill: parent
            text: root.title
            color: "black"
            font.family: Theme.font_family
            font.pointSize: 96
            fontSizeMode: Text.Fit
            minimumPointSize: 1
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    Rectangle {
        width: root.width - 180
        height: root.height
        anchors.right: parent.right
        color: "transparent"

        TextField {
            id: input
            anchors.fill: parent
            selectByMouse: true
            font.family: Theme.font_family
            inputMethodHints: Qt.ImhDigitsOnly
            placeholderText: root.remind
            validator: RegExpValidator { regExp: /[0-9.]{0,24}/ }
            onTextChanged: root.value = text
            background: Rectangle {
                objectName: "input_frame"
                implicitWidth: 170
                implicitHeight: 30
                color: input.enabled ? "white" : "#f0f0f0"
                border.width: root.flagged || input.activeFocus ? 2 : 1
                border.color: root.flagged ? "red" : (input.activeFocus ? Theme.accent : "#bdbdbd")
            }
        }
    }
}
