import QtQuick 2.0

// Slide show of the product pictures: every 4 s the next picture slides in
// from the left while fading in.
Item {
    id: root
    objectName: "ui_image_item"

    property var imglist: []
    property int duration: 2000
    property int curIndex: 1
    property int preIndex: 1
    property bool ischange: false

    // A list shorter than the index (one picture at load) shows nothing
    // rather than asking for a file named "undefined".
    function picture_url(index) {
        return index < imglist.length ? "file:" + url_safe_path(imglist[index]) : ""
    }

    // "%", "#" and "?" would be read as an escape, a fragment or a query and
    // the picture not found; every other character stays as it is.
    function url_safe_path(path) {
        return String(path).replace(/%/g, "%25").replace(/#/g, "%23").replace(/\?/g, "%3F")
    }

    function animationImageInterchange() {
        ischange = false
        imgTimer.stop()
        effectCanvas.visible = false
        mainStyle.property = "x"
        mainStyle.from = -100
        mainStyle.to = 0
        mainStyle.easing.type = Easing.InOutBack
        subStyle.property = "opacity"
        subStyle.from = 0
        subStyle.to = 1
        styleMode.start()
    }

    function nextImagePrepare() {
        if (ischange)
            return
        ischange = true
        var i = curIndex + 1
        if (i >= imglist.length)
            i = 0
        preIndex = curIndex
        curIndex = i
        canvas.opacity = 0
        effectCanvas.visible = true
        if (root.visible)
            imgTimer.restart()
    }

    onVisibleChanged: {
        if (visible)
            imgTimer.restart()
    }

    Image {
        id: canvas
        width: root.width
        height: root.height
        source: root.picture_url(root.curIndex)
        fillMode: Image.PreserveAspectFit
        sourceSize.width: root.width
        sourceSize.height: root.height
    }

    Image {
        id: effectCanvas
        visible: false
        width: root.width
        height: root.height
        source: root.picture_url(root.preIndex)
        fillMode: Image.Stretch
        sourceSize.width: root.width
        sourceSize.height: root.height
    }

    ParallelAnimation {
        id: styleMode
        NumberAnimation { id: mainStyle; target: canvas; duration: root.duration }
        NumberAnimation { id: subStyle; target: canvas; duration: root.duration }
        onStopped: root.nextImagePrepare()
    }

    Timer {
        id: imgTimer
        interval: 4000
        running: true
        repeat: false
        onTriggered: root.animationImageInterchange()
    }
}
