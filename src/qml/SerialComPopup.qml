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
    width: picker.width
    height: ports.count > 5 ? 200 : 40 * ports.count
    padding: 0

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
