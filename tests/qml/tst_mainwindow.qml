import QtQuick 2.12
import QtTest 1.12

TestCase {
    id: test_case
    name: "MainWindow"
    width: 800
    height: 600
    when: windowShown

    property var main_window: null
    property string program_dir: ""

    function create_main_window() {
        var component = Qt.createComponent("qrc:/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        // TestCase itself is invisible; the window must not inherit that.
        var object = component.createObject(null)
        verify(object !== null)
        return object
    }

    function init() {
        program_dir = Qt.application.domain
        appwin.reset()
        main_window = create_main_window()
    }

    function cleanup() {
        main_window.destroy()
        main_window = null
        Qt.application.domain = program_dir
    }

    function test_root_and_pages() {
        compare(main_window.objectName, "main_win")
        compare(main_window.width, 800)
        compare(main_window.height, 600)
        var welcome = findChild(main_window, "ui_pagewelcome")
        var menu = findChild(main_window, "ui_pagemainmenu")
        verify(welcome !== null)
        verify(menu !== null)
        verify(welcome.visible)
        verify(!menu.visible)
        compare(main_window.app_bin_path, "")
        compare(main_window.app_bin_name, "")
    }

    function test_pages_hand_over() {
        var welcome = findChild(main_window, "ui_pagewelcome")
        var menu = findChild(main_window, "ui_pagemainmenu")
        welcome.visible = false
        welcome.ui_enter_mainpage()
        verify(menu.visible)
        verify(!welcome.visible)
        menu.ui_dev_disconnect()
        menu.visible = false
        verify(welcome.visible)
        verify(!menu.visible)
    }

    function test_window_buttons_reach_the_view() {
        main_window.show_min()
        compare(appwin.minimise_count, 1)
        compare(appwin.close_count, 0)
        main_window.close_win()
        compare(appwin.close_count, 1)
    }

    function test_logo_loads_data() {
        return test_env.logo_dirs.map(function (dir) { return { tag: dir, dir: dir } })
    }
    function test_logo_loads(data) {
        Qt.application.domain = data.dir
        var logo = findChild(main_window, "ui_logo")
        tryCompare(logo, "status", Image.Ready)
        verify(logo.implicitWidth > 0)
        compare(logo.x, 20)
        compare(logo.y, 20)
        compare(logo.width, 170)
        compare(logo.height, 54)
        compare(logo.fillMode, Image.PreserveAspectFit)
    }

    function test_missing_logo_leaves_the_rest_alone() {
        ignoreWarning(new RegExp("Cannot open"))
        Qt.application.domain = test_env.empty_dir
        var logo = findChild(main_window, "ui_logo")
        tryVerify(function () { return logo.status === Image.Error || logo.status === Image.Null })
        verify(findChild(main_window, "ui_pagewelcome").visible)
        verify(!findChild(main_window, "ui_pagemainmenu").visible)
    }

    function test_logo_url_data() {
        return [
            { tag: "linux dir", dir: "/opt/orvanetools", url: "file:///opt/orvanetools/resource/logo.png" },
            { tag: "windows dir", dir: "C:/Tools/App", url: "file:///C:/Tools/App/resource/logo.png" },
            { tag: "trailing slash", dir: "/opt/orvane/", url: "file:///opt/orvane/resource/logo.png" },
            { tag: "spaces", dir: "/home/a b/c d", url: "file:///home/a%20b/c%20d/resource/logo.png" },
            { tag: "hash and question mark", dir: "/srv/#1?x", url: "file:///srv/%231%3Fx/resource/logo.png" },
            { tag: "non-ascii", dir: "/home/ü", url: "file:///home/%C3%BC/resource/logo.png" },
            { tag: "network share", dir: "//server/share/App", url: "file://server/share/App/resource/logo.png" },
        ]
    }
    function test_logo_url(data) {
        compare(main_window.local_file_url(data.dir, "resource/logo.png"), data.url)
    }
}
