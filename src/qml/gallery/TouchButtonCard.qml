import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Usr 1.0

GalleryCard {
    id: card
    title: "ItemTouchButton"
    note: "A picture button. enabledelay keeps it lit 3 s after the release; buttonlight holds it lit."

    property string lastEvent: "press a button"

    Stage {
        ItemTouchButton {
            objectName: "ui_gallery_touchbutton"
            x: 30; y: 30; width: 120; height: 72
            modify: card.editing
            pressSrc: card.picture("touch_press.png")
            releaseSrc: card.picture("touch_release.png")
            buttonid: 1
            enabledelay: delaySwitch.checked
            buttonlight: lightSwitch.checked
            onButton_click: card.lastEvent = "button_click(" + id + ", " + (sta ? "press" : "release") + ")"
        }
        ItemTouchButton {
            x: 180; y: 30; width: 120; height: 72
            modify: card.editing
            pressSrc: card.picture("touch_press.png")
            releaseSrc: card.picture("touch_release.png")
            onButton_click: card.lastEvent = "button_click(" + id + ", " + (sta ? "press" : "release") + ")"
        }
        Label {
            x: 30; y: 130
            color: "white"
            text: card.lastEvent
        }
    }
    ControlRow {
        Switch {
            id: delaySwitch
            text: "enabledelay (left)"
        }
        Switch {
            id: lightSwitch
            text: "buttonlight (left)"
        }
    }
}
