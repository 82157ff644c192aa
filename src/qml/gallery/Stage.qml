import QtQuick 2.12
import QtQuick.Layouts 1.12

// Dark area the items sit on; in edit mode they can be moved within it.
Rectangle {
    Layout.fillWidth: true
    Layout.fillHeight: true
    color: "#22262c"
    radius: 4
    clip: true
}
