import QtQuick 2.12
import "theme"

// Port picker: a framed box showing the chosen port; a click opens the list
// of ports on offer (SerialComPopup.qml).
Rectangle {
    id: root

    property var namelist: []
    property string comname: "NONE"
    // The list of ports, made at the first click: Qt Quick Controls, which
    // it needs, is then loaded only if the user opens it.
    property var comlist: null
    // Why the last address typed into the list's network entry was not
    // taken; empty once one was.
    property string network_port_error: ""

    // An address typed into the list's network entry ("tcp://HOST:PORT" or
    // "rfc2217://HOST:PORT"); the port discovery offers and selects it.
    signal network_port_entered(string address)

    width: 110
    height: 40
    color: "transparent"
    radius: 10
    border.width: 2
    border.color: enabled ? "black" : "gray"

    onNamelistChanged: fill_list()

    function fill_list() {
        listmode.clear()
        for (var i = 0; i < namelist.length; i++)
            listmode.insert(listmode.count, { "com": namelist[i] })
    }

    function open_list() {
        if (root.comlist === null) {
            var component = Qt.createComponent("SerialComPopup.qml")
            if (component.status !== Component.Ready) {
                console.warn("cannot load the port list", component.errorString())
                return
            }
            root.comlist = component.createObject(root, { "ports": listmode, "picker": root })
        }
        root.comlist.open()
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        rotation: 180

        Text {
            anchors.fill: parent
            text: "  ^"
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.font_family
            font.pointSize: 14
            font.bold: true
            fontSizeMode: Text.Fit
            minimumPointSize: 1
            color: root.enabled ? "black" : "gray"
        }
    }

    Text {
        anchors.fill: parent
        text: "  " + root.comname
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font_family
        font.pointSize: 14
        font.bold: true
        fontSizeMode: Text.Fit
        minimumPointSize: 1
        color: root.enabled ? "black" : "gray"
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: root.scale = 1.1
        onExited: root.scale = 1
        onClicked: root.open_list()
    }

    ListModel { id: listmode }
}
