import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Layouts 1.12

// Frame of one gallery entry: a title, a short note, then the card's own
// content (a Stage with the items and a ControlRow below it).
Rectangle {
    id: card

    property string title
    property string note
    property string art
    property bool editing: false
    default property alias content: body.data

    function picture(name) {
        return art + "/" + name
    }

    Layout.fillWidth: true
    Layout.preferredHeight: 300
    radius: 8
    color: "white"
    border.color: "#d4d4d4"

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        Label {
            text: card.title
            font.pixelSize: 17
            font.bold: true
            color: "#222222"
        }
        Label {
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.note
            wrapMode: Text.WordWrap
            color: "#666666"
            font.pixelSize: 12
        }
    }
}
