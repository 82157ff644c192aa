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
    // Width of the caption; the value takes the rest.
    property real titleWidth: width / 2
    // A long value (a list of slots) wraps onto a second line instead of
    // shrinking below a readable size.
    property bool wrap: false
    readonly property int wrapMinimumPixelSize: 12
    readonly property int wrapMaximumPixelSize: 20

    // Room between the caption and its value: an English caption's colon
    // has none of its own, as the Chinese full-width one has.
    readonly property int gap: 6

    // Where the caption's text begins (it is right-aligned): an underline
    // under the caption starts there.
    readonly property real title_start: root.titleWidth - caption.paintedWidth

    Item {
        width: root.titleWidth
        height: root.height
        anchors.left: parent.left

        Text {
            id: caption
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
        width: root.width - root.titleWidth
        height: root.height
        anchors.right: parent.right

        Text {
            objectName: "value"
            visible: !root.wrap
            anchors.fill: parent
            anchors.leftMargin: root.gap
            text: root.text
            color: root.txtcol
            font.family: Theme.font_family
            font.pointSize: 400
            fontSizeMode: Text.Fit
            minimumPointSize: 1
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }

        // Two lines' room, centred on the row; the gaps between rows take
        // what reaches beyond it. The size is the largest from 20 down to 12
        // pixels at which the text, measured on one line, fills at most
        // about two lines (word wrapping loses some room at each line end).
        Text {
            id: oneLine
            visible: false
            text: root.text
            font.family: Theme.font_family
            font.pixelSize: root.wrapMaximumPixelSize
        }

        Text {
            objectName: "wrapped_value"
            visible: root.wrap
            x: root.gap
            width: parent.width - root.gap
            height: 2 * root.height
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: root.txtcol
            font.family: Theme.font_family
            font.pixelSize: Math.max(root.wrapMinimumPixelSize,
                                     Math.min(root.wrapMaximumPixelSize,
                                              Math.floor(root.wrapMaximumPixelSize * 1.8 * width
                                                         / Math.max(1, oneLine.implicitWidth))))
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }
    }
}
