import QtQuick 2.0

// The least window that shows what the welcome page shows on its own: one
// picture (the logo) and the product slide show, same document, same size.
Item {
    width: 800
    height: 600

    Image {
        x: 10
        y: 10
        source: logo
    }

    ItemQmlImage {
        x: 32
        y: 80
        width: 320
        height: 480
        imglist: pictures
    }
}
