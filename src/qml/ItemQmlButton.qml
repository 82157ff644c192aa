import QtQuick 2.0

// The framed accent button; filled with the accent colour while the pointer
// is over it.
Rectangle {
    id: root
    width: 130
    height: 60
    color: "transparent"
    border.color: "#1296db"
    border.width: 2
    radius: 10

    property string txt: ""

    signal buttonClick()

    Text {
        id: btn
        anchors.fill: parent
        text: root.txt
        color: "#1296db"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: "微软雅黑"
        font.pixelSize: 24
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: {
            root.color = "#1296db"
            btn.color = "white"
        }
        onExited: {
            root.color = "transparent"
            btn.color = "#1296db"
        }
        onClicked: root.buttonClick()
    }
}
