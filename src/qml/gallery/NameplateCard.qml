import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Usr 1.0

GalleryCard {
    id: card
    title: "ItemNameplate"
    note: "A square picture and one line of text fitted into the rest. Without a picture nothing is shown."

    Stage {
        ItemNameplate {
            objectName: "ui_gallery_nameplate"
            x: 20; y: 24; width: 420; height: 60
            modify: card.editing
            imgsrc: card.picture("nameplate_icon.png")
            text: textField.text
            txtcolor: "white"
        }
        ItemNameplate {
            x: 20; y: 110; width: 260; height: 40
            modify: card.editing
            imgsrc: card.picture("nameplate_icon.png")
            text: "货梯 Service lift"
            txtcolor: "#ffd08a"
        }
    }
    ControlRow {
        Labelled {
            label: "text"
            TextField {
                id: textField
                width: 240
                text: "1号客梯 Passenger lift 1"
            }
        }
    }
}
