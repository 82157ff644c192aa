import QtQuick 2.12
import QtQuick.Usr 1.0
import "./MenuPage"

ItemBaseWin {
    id: root
    objectName: "main_win"
    width: 800
    height: 600

    // URL of a file below a local directory given with forward slashes
    // ("/opt/Orvane Tools", "C:/Tools/App" or the network share
    // "//server/share/App"); every path segment is percent-encoded so spaces,
    // "#", "?" and non-ASCII names stay part of the path.
    function local_file_url(directory, relative) {
        var segments = (directory + "/" + relative).split("/").filter(function (s) { return s.length > 0 })
        var encoded = segments.map(function (s) { return encodeURIComponent(s).replace(/%3A/gi, ":") })
        // A share keeps its server as the host of the URL.
        var network_share = directory.indexOf("//") === 0
        return (network_share ? "file://" : "file:///") + encoded.join("/")
    }

    onClose_win: appwin.close()
    onShow_min: appwin.showMinimized()

    Image {
        id: logo
        objectName: "ui_logo"
        x: 20
        y: 20
        width: 170
        height: 54
        fillMode: Image.PreserveAspectFit
        source: root.local_file_url(Qt.application.domain, "resource/logo.png")
    }

    PageWelcome {
        id: ui_page_wel
        onUi_enter_mainpage: ui_page_main.visible = true
    }

    PageMainMenu {
        id: ui_page_main
        onUi_dev_disconnect: ui_page_wel.visible = true
    }

    // Asked by the page flow when the window is closed during an update:
    // closing stops the update, which leaves the module in its boot loader.
    // Declared on the window item, it is drawn above the function pages.
    ConfirmDialog {
        objectName: "ui_closeconfirm"
        text: qsTr("升级进行中，关闭后模块将停留在引导程序中。确定关闭？")
        confirm_text: qsTr("关闭")
    }
}
