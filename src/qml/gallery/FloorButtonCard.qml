import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Layouts 1.12
import QtQuick.Usr 1.0

GalleryCard {
    id: card
    title: "ItemFloorButton"
    note: "Up to 64 buttons on a half circle or in a grid. A touched button lights up and goes dark "
          + "2 to 3 s after a release on it, unless held with set_button_state()."
    Layout.columnSpan: 2
    Layout.preferredHeight: 440

    readonly property var allLabels: ["B2", "B1", "G", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                      "10", "11", "12", "14", "15", "16", "17", "18"]
    property string lastEvent: "touch a button"
    property int beeps: 0

    Stage {
        ItemFloorButton {
            id: panel
            objectName: "ui_gallery_floorbutton"
            x: 20; y: 10; width: 620; height: 320
            modify: card.editing
            bgSrc: card.picture("panel_background.png")
            pressSrc: card.picture("button_press.png")
            releaseSrc: card.picture("button_release.png")
            fontsize: 26
            presscolor: "#ffb347"
            releasecolor: "white"
            layoutmode: layoutBox.currentIndex
            layoutradius: radiusSlider.value
            txtlist: card.allLabels.slice(0, countSpin.value)
            onButton_click: card.lastEvent = "button_click(" + id + ", " + (sta ? "press" : "release") + ")"
            onClick_beep: card.beeps += 1
        }
        Column {
            x: 660; y: 16
            spacing: 8
            Label {
                color: "white"
                text: card.lastEvent
            }
            Label {
                color: "#aaaaaa"
                text: "click_beep × " + card.beeps
            }
        }
    }
    ControlRow {
        Labelled {
            label: "layoutmode"
            ComboBox {
                id: layoutBox
                width: 140
                model: ["0 half circle", "1 grid"]
                currentIndex: 1
            }
        }
        Labelled {
            label: "buttons"
            SpinBox {
                id: countSpin
                from: 1
                to: card.allLabels.length
                value: 12
            }
        }
        Labelled {
            label: "layoutradius " + radiusSlider.value
            Slider {
                id: radiusSlider
                width: 140
                from: 60; to: 300; stepSize: 10; value: 250
            }
        }
        CheckBox {
            text: "hold button 3"
            onToggled: panel.set_button_state(3, checked)
        }
        Button {
            text: "ids 101…"
            onClicked: panel.idlist = ["101", "102", "103", "104", "105", "106"]
        }
    }
}
