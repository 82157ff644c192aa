import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Layouts 1.12
import "gallery"

// Every display item of QtQuick.Usr with sample pictures and a few controls.
// With edit mode on, each item can be moved (drag or arrow keys), resized
// from its right and bottom edges and deleted with the Delete key.
Rectangle {
    id: gallery
    objectName: "ui_gallery"

    readonly property string art: typeof gallery_art === "undefined" ? "" : gallery_art
    property bool editing: false

    width: 1200
    height: 880
    color: "#ececec"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: "#ED5B2B"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 16

                Label {
                    text: "QtQuick.Usr item gallery"
                    color: "white"
                    font.pixelSize: 22
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: gallery.editing
                          ? "Edit mode: drag to move, drag near the right or bottom edge to resize, "
                            + "click then use the arrow keys to nudge, Delete removes."
                          : ""
                    color: "white"
                    elide: Text.ElideRight
                }
                Switch {
                    objectName: "ui_gallery_edit"
                    text: "<font color=\"white\">Edit mode</font>"
                    checked: gallery.editing
                    onToggled: gallery.editing = checked
                }
                Button {
                    text: "Reset"
                    onClicked: {
                        cards.active = false
                        cards.active = true
                    }
                }
            }
        }

        Loader {
            id: cards
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: cardsComponent
        }
    }

    Component {
        id: cardsComponent

        Flickable {
            id: flick
            contentHeight: grid.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            GridLayout {
                id: grid
                x: 12
                y: 12
                width: flick.width - 24
                columns: 2
                columnSpacing: 12
                rowSpacing: 12

                FloorButtonCard { art: gallery.art; editing: gallery.editing }
                FloorCard { art: gallery.art; editing: gallery.editing }
                ArrowCard { art: gallery.art; editing: gallery.editing }
                ClockCard { art: gallery.art; editing: gallery.editing }
                TouchButtonCard { art: gallery.art; editing: gallery.editing }
                NameplateCard { art: gallery.art; editing: gallery.editing }
                LogoCard { art: gallery.art; editing: gallery.editing }
                PageItemsCard { art: gallery.art; editing: gallery.editing }
            }
        }
    }
}
