import QtQuick 2.12
import QtQuick.Usr 1.0

Item {
    id: root
    objectName: "ui_pagewelcome"
    anchors.fill: parent

    signal ui_dev_connect(string name)
    signal ui_enter_mainpage()
    signal selfDelete()

    onSelfDelete: root.destroy()

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        font.family: "微软雅黑"
        font.pixelSize: 16
        text: "ver" + Qt.application.version
    }
}
