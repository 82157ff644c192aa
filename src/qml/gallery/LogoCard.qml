import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Usr 1.0

GalleryCard {
    id: card
    title: "ItemLogo"
    note: "One picture stretched over the item; read once per path, scaled to the size it had then."

    Stage {
        ItemLogo {
            objectName: "ui_gallery_logo"
            x: 20; y: 20; width: 240; height: 80
            modify: card.editing
            src: card.picture("logo.png")
        }
        ItemLogo {
            x: 20; y: 120; width: widthSlider.value; height: 50
            modify: card.editing
            src: card.picture("logo.png")
        }
    }
    ControlRow {
        Labelled {
            label: "width " + widthSlider.value
            Slider {
                id: widthSlider
                width: 180
                from: 60; to: 440; stepSize: 10; value: 300
            }
        }
    }
}
