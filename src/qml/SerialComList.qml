import QtQuick 2.12
import "theme"
import "Keyboard.js" as Keyboard

// Port picker: a framed box showing the chosen port's whole name (the box
// grows to the left for a long one, the text shrinks past that); a click
// opens the list of ports on offer with what answers behind each
// (SerialComPopup.qml).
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
    // What answered behind each port: port name to text (PickerProbe),
    // written while the list is open.
    property var port_answers: ({})
    // The box grows up to this width for a long name.
    readonly property int widest: 280

    // An address typed into the list's network entry ("tcp://HOST:PORT" or
    // "rfc2217://HOST:PORT"); the port discovery offers and selects it.
    signal network_port_entered(string address)
    // The list opened or closed; every port is to be asked (F5 in the list).
    signal list_opened()
    signal list_closed()
    signal ask_every_port()

    width: Math.min(widest, Math.max(110, Math.ceil(name_metrics.width) + 34))
    height: 40
    color: "transparent"
    radius: 10
    border.width: 2
    border.color: enabled ? "black" : "gray"

    onNamelistChanged: fill_list()

    // Enter, Space or the down arrow open the list; the arrow keys move in it.
    activeFocusOnTab: true
    Keys.onPressed: {
        if (Keyboard.activates(event) || event.key === Qt.Key_Down) {
            event.accepted = true
            root.open_list()
        }
    }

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

    TextMetrics {
        id: name_metrics
        font: ui_comname.font
        text: root.comname
    }

    // The name keeps clear of the arrow at the right; a name too long even
    // for the widest box shrinks, onto a second line if need be, whole, so
    // every port reads as itself.
    Text {
        id: ui_comname
        objectName: "ui_comname"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 26
        text: root.comname
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.font_family
        font.pointSize: 14
        font.bold: true
        fontSizeMode: Text.Fit
        minimumPointSize: 6
        color: root.enabled ? "black" : "gray"
    }

    FocusRing {}

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: root.scale = 1.1
        onExited: root.scale = 1
        onClicked: root.open_list()
    }

    ListModel { id: listmode }
}
