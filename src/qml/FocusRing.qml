import QtQuick 2.0
import "theme"

// The outline around the control that has the keyboard focus; placed as a
// child of that control, shown only while it has the active focus.
Rectangle {
    anchors.fill: parent
    anchors.margins: -5
    radius: 12
    color: "transparent"
    border.color: Theme.accent
    border.width: 2
    visible: parent.activeFocus
}
