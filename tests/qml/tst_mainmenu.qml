import QtQuick 2.12
import QtTest 1.12

TestCase {
    id: test_case
    name: "MainMenuPage"
    width: 800
    height: 600
    when: windowShown

    property var stage: null
    property var menu: null
    property bool visible_at_disconnect: false

    Component {
        id: stage_component
        Item { width: 800; height: 600 }
    }

    SignalSpy { id: create_spy; signalName: "menu_funcpage_create" }
    SignalSpy { id: disconnect_spy; signalName: "ui_dev_disconnect" }

    function part(name) {
        var found = findChild(menu, name)
        verify(found !== null, "no " + name)
        return found
    }

    function centre_x(item) {
        return item.mapToItem(menu, item.width / 2, 0).x
    }

    function init() {
        stage = stage_component.createObject(test_case.parent)
        var component = Qt.createComponent("qrc:/PageMainMenu.qml")
        compare(component.status, Component.Ready, component.errorString())
        menu = component.createObject(stage)
        verify(menu !== null)
        verify(!menu.visible)
        menu.show_main_menu()
        create_spy.clear()
        create_spy.target = menu
        disconnect_spy.clear()
        disconnect_spy.target = menu
    }

    function cleanup() {
        menu.destroy()
        stage.destroy()
        stage = null
        menu = null
    }

    function test_unknown_page_type_data() {
        return [
            { tag: "negative", type: -1 },
            { tag: "past the end", type: 4 },
            { tag: "fraction", type: 1.5 },
            { tag: "missing", type: undefined }
        ]
    }

    function test_unknown_page_type(data) {
        var children_before = stage.children.length
        menu.createQmlPage(data.type)
        verify(menu.visible)
        compare(create_spy.count, 0)
        compare(stage.children.length, children_before)
    }

    function test_function_page_lifecycle_data() {
        return [
            { tag: "update", type: 0 },
            { tag: "parameters", type: 1 },
            { tag: "status", type: 2 },
            { tag: "calibration", type: 3 }
        ]
    }

    function test_function_page_lifecycle(data) {
        menu.createQmlPage(data.type)
        compare(create_spy.count, 1)
        compare(create_spy.signalArguments[0][0], data.type)
        var page = create_spy.signalArguments[0][1]
        verify(page !== null)
        compare(page.parent, stage)
        verify(!menu.visible)

        page.page_return()
        verify(menu.visible)

        var destroyed = false
        page.Component.destruction.connect(function () { destroyed = true })
        menu.ui_sub_menu_destory()
        tryVerify(function () { return destroyed })
        // Nothing is left to destroy; a second request does nothing.
        menu.ui_sub_menu_destory()
        verify(menu.visible)
    }

    function test_button_click_opens_update_page() {
        // Four buttons of 120 with 100 between them: the first spans 10..130.
        mouseClick(menu, 70, 300)
        compare(create_spy.count, 1)
        compare(create_spy.signalArguments[0][0], 0)
    }

    function test_buttons_offered_data() {
        return [
            { tag: "adapter", func: true, cal: false, shown: ["ui_update", "ui_param", "ui_stat"] },
            { tag: "calibratable module", func: false, cal: true, shown: ["ui_update", "ui_cal"] },
            { tag: "other module", func: false, cal: false, shown: ["ui_update"] },
            { tag: "everything", func: true, cal: true, shown: ["ui_update", "ui_param", "ui_stat", "ui_cal"] }
        ]
    }

    function test_buttons_offered(data) {
        if (data.func)
            menu.enable_func()
        else
            menu.disable_func()
        menu.enable_calibration(data.cal)
        var all = ["ui_update", "ui_param", "ui_stat", "ui_cal"]
        var shown = []
        for (var i = 0; i < all.length; i++) {
            if (part(all[i]).visible)
                shown.push(all[i])
        }
        compare(shown, data.shown)
        // The row stays centred: the middle of the shown buttons is the page's middle.
        var first = part(shown[0])
        var last = part(shown[shown.length - 1])
        tryVerify(function () { return (centre_x(first) + centre_x(last)) / 2 === 400 }, 1000,
                  "row centred at " + (centre_x(first) + centre_x(last)) / 2)
    }

    // The buttons are made at the first showing; what the application offered
    // while the menu was hidden shows then, and the buttons stay made.
    function test_offers_made_while_hidden() {
        var component = Qt.createComponent("qrc:/PageMainMenu.qml")
        var hidden = component.createObject(stage)
        verify(findChild(hidden, "ui_update") === null)
        hidden.disable_func()
        hidden.enable_calibration(true)
        findChild(hidden, "ui_moduletype").txt = "型号：PX30-8TC"
        hidden.show_main_menu()
        verify(findChild(hidden, "ui_update").visible)
        verify(!findChild(hidden, "ui_param").visible)
        verify(!findChild(hidden, "ui_stat").visible)
        verify(findChild(hidden, "ui_cal").visible)
        compare(findChild(hidden, "ui_moduletype").txt, "型号：PX30-8TC")
        var button = findChild(hidden, "ui_update")
        hidden.visible = false
        hidden.enable_func()
        hidden.show_main_menu()
        compare(findChild(hidden, "ui_update"), button)
        verify(findChild(hidden, "ui_param").visible)
        hidden.destroy()
    }

    function test_disconnect_click() {
        part("ui_moduletype").txt = "型号：PX30-RTU-MT"
        menu.ui_dev_disconnect.connect(function () { visible_at_disconnect = menu.visible })
        mouseClick(menu, 400, 555)
        compare(disconnect_spy.count, 1)
        verify(visible_at_disconnect)
        verify(!menu.visible)
        compare(part("ui_moduletype").txt, "")
    }

    function test_clean_module_type() {
        part("ui_moduletype").txt = "型号：PX30-8TC"
        menu.clean_module_type()
        compare(part("ui_moduletype").txt, "")
    }

    function test_function_button_data() {
        return [
            { tag: "update", name: "ui_update", type: 0, icon: "qrc:/res/update.png", label: "  固件升级" },
            { tag: "parameters", name: "ui_param", type: 1, icon: "qrc:/res/param.png", label: "  参数配置" },
            { tag: "status", name: "ui_stat", type: 2, icon: "qrc:/res/devsta.png", label: "  设备状态" },
            { tag: "calibration", name: "ui_cal", type: 3, icon: "qrc:/res/calibration.png", label: "  参数校准" }
        ]
    }

    function test_function_button(data) {
        var button = part(data.name)
        compare(button.width, 120)
        compare(button.height, 160)
        var icon = button.children[0]
        compare(String(icon.source), data.icon)
        compare(icon.status, Image.Ready)
        // The icon lies inside the button, where its focus ring goes round.
        verify(icon.x >= 0 && icon.x + icon.paintedWidth <= button.width, "icon " + icon.paintedWidth + " wide")
        verify(icon.y >= 0 && icon.paintedHeight <= button.width)
        compare(button.children[2].text, data.label)
        mouseClick(button)
        compare(create_spy.count, 1)
        compare(create_spy.signalArguments[0][0], data.type)
        verify(!menu.visible)
    }
}
