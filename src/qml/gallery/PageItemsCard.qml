import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Usr 1.0

// The items the application's own pages use. They are made at run time so
// that the gallery still loads in a build that does not have them.
GalleryCard {
    id: card
    title: "ItemText, ItemWaterRipple"
    note: "The text label and the ripple gauge of the application's pages."

    property string missing: ""

    function make(source, stage) {
        try {
            return Qt.createQmlObject("import QtQuick.Usr 1.0; " + source, stage, "PageItemsCard")
        } catch (e) {
            card.missing += (card.missing.length > 0 ? ", " : "") + source.split(" ")[0]
            return null
        }
    }

    Stage {
        id: stage
        Component.onCompleted: {
            var label = card.make("ItemText { x: 20; y: 20; width: 300; height: 40; "
                                  + "txt: \"通讯口异常!\"; txtcolor: \"white\" }", stage)
            if (label)
                label.modify = Qt.binding(function() { return card.editing })
            var ripple = card.make("ItemWaterRipple { x: 340; y: 10; width: 120; height: 120 }", stage)
            if (ripple) {
                ripple.modify = Qt.binding(function() { return card.editing })
                ripple.run = true
            }
        }

        Label {
            x: 20; y: 140
            visible: card.missing.length > 0
            color: "#aaaaaa"
            text: "Not in this build: " + card.missing
        }
    }
}
