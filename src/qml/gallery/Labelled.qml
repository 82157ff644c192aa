import QtQuick 2.12
import QtQuick.Controls 2.5

// A caption in front of one control.
Row {
    property alias label: caption.text
    spacing: 4

    Label {
        id: caption
        anchors.verticalCenter: parent.verticalCenter
        color: "#444444"
    }
}
