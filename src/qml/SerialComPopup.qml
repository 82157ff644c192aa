import QtQuick 2.12
import QtQuick.Controls 2.5
import "theme"

// The list of ports on offer, opened from the port picker (SerialComList.qml).
// A document of its own so that Qt Quick Controls is loaded the first time
// the list opens, not with the welcome page.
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
    closePolicy: Popup.CloseOnPressOutside
    width: adding ? 260 : picker.width
    height: (ports.count > 5 ? 200 : 40 * ports.count) + 40 + (adding ? 70 : 0)
    padding: 0

    // The network entry's text field is shown.
    property bool adding: false

    onClosed: adding = false

    function add_network_port(address) {
        comlist.picker.network_port_entered(address)
        if (comlist.picker.network_port_error === "")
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
                            address.forceActiveFocus()
                        }
                    }
                }

                TextField {
                    id: address
                    objectName: "ui_network_address"
                    visible: comlist.adding
                    width: parent.width - 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    placeholderText: "rfc2217://HOST:PORT"
                    selectByMouse: true
                    onAccepted: comlist.add_network_port(text)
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
            delegate: Rectangle {
                width: 110
                height: 40
                color: "transparent"

                Text {
                    id: txt
                    anchors.fill: parent
                    text: com
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: "white"
                    font.family: Theme.font_family
                    font.pointSize: 14
                    font.bold: true
                    fontSizeMode: Text.Fit
                    minimumPointSize: 1
                }

                Rectangle {
                    width: parent.width - 20
                    height: 1
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                }

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: {
                        txt.scale = 1.1
                        txt.color = "#1A93E8"
                    }
                    onExited: {
                        txt.scale = 1
                        txt.color = "white"
                    }
                    onClicked: {
                        comlist.picker.comname = com
                        comlist.close()
                    }
                }
            }
        }
    }
}
