import QtQuick 2.12
import QtQuick.Controls 2.5
import "theme"

// The list of ports on offer, opened from the port picker (SerialComList.qml):
// each row gives the port's whole name and, beneath it, what answered there
// (the picker's `port_answers`). Opening the list asks the first ports, F5
// or the row under the list asks every one. A document of its own so that
// Qt Quick Controls is loaded the first time the list opens, not with the
// welcome page.
Popup {
    id: comlist
    objectName: "comlist"

    // The picker's ListModel (role "com") and the picker itself, whose
    // `comname` a row click sets.
    property ListModel ports
    property Item picker

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    // Opened from the keyboard as well: the list takes the focus with the
    // chosen port as its current row; the arrow keys move, Enter picks.
    focus: true
    onOpened: {
        listview.currentIndex = comlist.index_of(comlist.picker.comname)
        listview.forceActiveFocus()
        comlist.picker.list_opened()
    }

    readonly property int row_height: 58

    function answer_of(name) {
        var answer = comlist.picker.port_answers[name]
        return answer === undefined ? "" : answer
    }

    function index_of(name) {
        for (var i = 0; i < ports.count; i++) {
            if (ports.get(i).com === name)
                return i
        }
        return 0
    }

    function pick_current() {
        if (listview.currentIndex >= 0 && listview.currentIndex < ports.count)
            pick(ports.get(listview.currentIndex).com)
    }

    function pick(name) {
        comlist.picker.comname = name
        comlist.close()
    }
    width: 330
    height: row_height * Math.min(ports.count, 5) + 80 + (adding ? 70 : 0)
    padding: 0

    // The network entry's text field is shown.
    property bool adding: false

    onClosed: {
        adding = false
        comlist.picker.list_closed()
        comlist.picker.forceActiveFocus()
    }

    // A refused address stays in the field with the reason under it; a
    // taken one empties the field for the next.
    function add_network_port(field) {
        comlist.picker.network_port_entered(field.text)
        if (comlist.picker.network_port_error !== "")
            return
        field.text = ""
        comlist.close()
    }

    Overlay.modal: Rectangle {
        color: "#aacfdbe7"
        radius: 10
    }

    background: Rectangle {
        color: "#232323"
        radius: 10

        ListView {
            id: listview
            objectName: "listview"
            anchors.fill: parent
            clip: true
            model: comlist.ports
            footer: Column {
                width: listview.width

                Text {
                    objectName: "ui_ask_every_port"
                    width: parent.width
                    height: 40
                    text: qsTr("询问全部端口（F5）")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: ask_area.containsMouse ? "#1A93E8" : "white"
                    font.family: Theme.font_family
                    font.pointSize: 12
                    fontSizeMode: Text.Fit
                    minimumPointSize: 1

                    MouseArea {
                        id: ask_area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: comlist.picker.ask_every_port()
                    }
                }

                Text {
                    objectName: "ui_add_network_port"
                    width: parent.width
                    height: 40
                    text: qsTr("添加网络端口…")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: add_area.containsMouse ? "#1A93E8" : "white"
                    font.family: Theme.font_family
                    font.pointSize: 12
                    fontSizeMode: Text.Fit
                    minimumPointSize: 1

                    MouseArea {
                        id: add_area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            comlist.picker.network_port_error = ""
                            comlist.adding = true
                            address_field.selectAll()
                            address_field.forceActiveFocus()
                        }
                    }
                }

                // Enter is taken here: the field passes it on after its own
                // "accepted", and the list would then pick its current row.
                TextField {
                    id: address_field
                    objectName: "ui_network_address"
                    visible: comlist.adding
                    width: parent.width - 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    placeholderText: "rfc2217://HOST:PORT"
                    selectByMouse: true
                    Keys.onReturnPressed: comlist.add_network_port(address_field)
                    Keys.onEnterPressed: comlist.add_network_port(address_field)
                }

                Text {
                    objectName: "ui_network_error"
                    visible: comlist.adding
                    width: parent.width - 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: comlist.picker.network_port_error
                    color: "#FF6060"
                    wrapMode: Text.Wrap
                    font.pointSize: 8
                }
            }
            keyNavigationEnabled: true
            Keys.onReturnPressed: comlist.pick_current()
            Keys.onEnterPressed: comlist.pick_current()
            Keys.onSpacePressed: comlist.pick_current()
            Keys.onPressed: {
                if (event.key === Qt.Key_F5) {
                    event.accepted = true
                    comlist.picker.ask_every_port()
                }
            }
            delegate: Rectangle {
                id: row
                objectName: "port_row"
                width: listview.width
                height: comlist.row_height
                readonly property string answer: comlist.answer_of(com)
                color: ListView.isCurrentItem && listview.activeFocus ? "#3a3a3a" : "transparent"
                radius: 10
                border.width: ListView.isCurrentItem && listview.activeFocus ? 2 : 0
                border.color: Theme.accent

                // The whole name, shrunk to fit the row (on two lines) when
                // it is long.
                Text {
                    id: txt
                    objectName: "port_name"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.topMargin: 4
                    height: 22
                    text: com
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                    color: "white"
                    font.family: Theme.font_family
                    font.pointSize: 13
                    font.bold: true
                    fontSizeMode: Text.Fit
                    minimumPointSize: 6
                }

                // What answered there: model, kind and version on the first
                // line, the identity on the second; or why nothing did.
                Text {
                    objectName: "port_answer"
                    anchors.left: txt.left
                    anchors.right: txt.right
                    anchors.top: txt.bottom
                    height: 28
                    text: row.answer
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignTop
                    color: "#C8C8C8"
                    font.family: Theme.font_family
                    font.pointSize: 9
                    fontSizeMode: Text.Fit
                    minimumPointSize: 5
                    lineHeight: 0.95
                }

                ToolTip.visible: row_area.containsMouse
                ToolTip.delay: 500
                ToolTip.text: row.answer === "" ? com : com + "\n" + row.answer

                Rectangle {
                    width: parent.width - 20
                    height: 1
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                }

                MouseArea {
                    id: row_area
                    anchors.fill: parent
                    hoverEnabled: true
                    // Colour only: a whole name that fills the row has no
                    // room to grow.
                    onEntered: txt.color = "#1A93E8"
                    onExited: txt.color = "white"
                    onClicked: comlist.pick(com)
                }
            }
        }
    }
}
