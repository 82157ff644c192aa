import QtQuick 2.0
import "theme"

// A titled value row: the caption right-aligned in the left half, the value
// left-aligned in the right half, each drawn as large as its half allows.
Item {
    id: root
    width: 400
    height: 26

    property string title: ""
    property string text: ""
    property string txtcol: "black"

    Item {
        width: root.width / 2
        height: root.height
        anchors.left: parent.left

        Text {
            anchors.fill: parent
            text: root.title
            font.family: Theme.font_family
            font.pointSize: 400
            fontSizeMode: Text.Fit
            minimumPointSize: 1
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    Item {
        width: root.width / 2
        height: root.height
        anchors.right: parent.right

        Text {
            anchors.fill: parent
            text: root.text
            color: root.txtcol
            font.family: Theme.font_family
            font.pointSize: 400
            fontSizeMode: Text.Fit
            minimumPointSize: 1
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }
    }
}
