import QtQuick 2.12
import QtQuick.Usr 1.0

Item {
    id: root
    objectName: "ui_pagemainmenu"
    width: 800
    height: 600
    visible: false

    signal ui_dev_disconnect()
}
