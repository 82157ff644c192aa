import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Usr 1.0

GalleryCard {
    id: card
    title: "ItemFloor"
    note: "Left: text in a font. Right: image mode, one picture per character from a folder (up to three)."

    readonly property var floors: ["B", "G", "1", "2", "3", "5", "8", "9", "10", "12", "15", "B2", "123"]
    property int floorIndex: 5

    Stage {
        ItemFloor {
            x: 20; y: 20; width: 180; height: 120
            modify: card.editing
            floor: floorField.text
            txtcolor: "#ff7a1a"
        }
        ItemFloor {
            objectName: "ui_gallery_floor_images"
            x: 230; y: 20; width: 180; height: 120
            modify: card.editing
            mode: true
            imgsource: card.picture("floor")
            floor: floorField.text
        }
    }
    ControlRow {
        Button {
            text: "▼"
            width: 44
            onClicked: card.floorIndex = Math.max(0, card.floorIndex - 1)
        }
        Button {
            text: "▲"
            width: 44
            onClicked: card.floorIndex = Math.min(card.floors.length - 1, card.floorIndex + 1)
        }
        Labelled {
            label: "floor"
            TextField {
                id: floorField
                width: 90
                text: card.floors[card.floorIndex]
            }
        }
    }
}
