import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Layouts 1.12
import "theme"

// Port picker: a framed box showing the chosen port; a click opens the list
// of ports on offer.
Rectangle {
    id: root

    property var namelist: []
    property string comname: "NONE"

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
        onClicked: comlist.open()
    }

    Popup {
        id: comlist
        objectName: "comlist"

        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        closePolicy: Popup.CloseOnPressOutside
        width: root.width
        height: listmode.count > 5 ? 200 : 40 * listmode.count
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
                model: ListModel { id: listmode }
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
                            root.comname = com
                            comlist.close()
                        }
                    }
                }
            }
        }
    }
}
