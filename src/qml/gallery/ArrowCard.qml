import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Usr 1.0

GalleryCard {
    id: card
    title: "ItemArrow"
    note: "Still, blinking (500 ms) or scrolling by 4 pixels per tick of speed ms, copies space pixels apart."

    Stage {
        ItemArrow {
            objectName: "ui_gallery_arrow"
            x: 30; y: 12; width: 64; height: 96
            modify: card.editing
            upsrc: card.picture("arrow_up.png")
            dnsrc: card.picture("arrow_down.png")
            dir: upSwitch.checked ? 1 : 0
            sta: stateBox.currentIndex
            speed: speedSlider.value
            space: spaceSlider.value
        }
        ItemArrow {
            x: 140; y: 24; width: 48; height: 72
            modify: card.editing
            upsrc: card.picture("arrow_up.png")
            dnsrc: card.picture("arrow_down.png")
            dir: 1
            sta: 1
        }
        ItemArrow {
            x: 220; y: 24; width: 48; height: 72
            modify: card.editing
            upsrc: card.picture("arrow_up.png")
            dnsrc: card.picture("arrow_down.png")
            dir: 0
            sta: 1
        }
    }
    ControlRow {
        Labelled {
            label: "sta"
            ComboBox {
                id: stateBox
                width: 116
                model: ["0 hidden", "1 still", "2 blink", "3 scroll"]
                currentIndex: 3
            }
        }
        Switch {
            id: upSwitch
            text: "up"
            checked: true
        }
        Labelled {
            label: "speed " + speedSlider.value + " ms"
            Slider {
                id: speedSlider
                width: 90
                from: 10; to: 200; stepSize: 10; value: 30
            }
        }
        Labelled {
            label: "space " + spaceSlider.value
            Slider {
                id: spaceSlider
                width: 90
                from: 10; to: 120; stepSize: 10; value: 30
            }
        }
    }
}
