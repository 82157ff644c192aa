import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Usr 1.0

GalleryCard {
    id: card
    title: "ItemTime"
    note: "Time, date or weekday, refreshed every second. A new type or format shows at the next tick."

    Stage {
        ItemTime {
            id: clock
            objectName: "ui_gallery_clock"
            x: 20; y: 16; width: 300; height: 56
            modify: card.editing
            txtcolor: colourBox.currentText
            type: typeBox.currentIndex
            format: formatSpin.value
        }
        ItemTime {
            x: 20; y: 90; width: 380; height: 40
            modify: card.editing
            txtcolor: "#9fd3ff"
            type: 1
            format: 9
        }
        ItemTime {
            x: 20; y: 146; width: 160; height: 36
            modify: card.editing
            txtcolor: "#ffd08a"
            type: 2
            format: 1
        }
    }
    ControlRow {
        Labelled {
            label: "type"
            ComboBox {
                id: typeBox
                width: 120
                model: ["time", "date", "weekday"]
            }
        }
        Labelled {
            label: "format"
            SpinBox {
                id: formatSpin
                from: 0
                to: 30
                editable: true
            }
        }
        Labelled {
            label: "colour"
            ComboBox {
                id: colourBox
                width: 110
                model: ["white", "orange", "lime", "deepskyblue"]
            }
        }
    }
}
