import QtQuick 2.12
import QtQuick.Window 2.2
import QtTest 1.12
import "helpers.js" as H

// Every page worked by keys alone: Tab and Shift+Tab walk the controls in
// reading order with the focus ring shown, Enter or Space press the focused
// control, Escape goes back.
TestCase {
    id: test_case
    name: "Keyboard"
    width: 800
    height: 600
    when: windowShown

    property var stage: null
    property var page: null

    Component {
        id: stage_component
        Item { width: 800; height: 600 }
    }

    SignalSpy { id: spy }

    function load(document) {
        stage = stage_component.createObject(test_case.parent)
        var component = Qt.createComponent(document)
        compare(component.status, Component.Ready, component.errorString())
        page = component.createObject(stage)
        verify(page !== null)
        page.visible = true
        // The window itself must hold the keyboard for key clicks to land.
        test_case.Window.window.requestActivate()
        tryVerify(function () { return page.activeFocus }, 2000, "the page takes the focus when shown")
    }

    function cleanup() {
        if (page)
            page.destroy()
        if (stage)
            stage.destroy()
        page = null
        stage = null
        spy.clear()
    }

    function named(name) {
        var found = H.find(page, function (o) { return o.objectName === name })
        verify(found !== null, "no " + name)
        return found
    }

    function focused() {
        return test_case.Window.activeFocusItem
    }

    // The focused control's ring is shown; the others' are not.
    function ring_of(item) {
        return H.find(item, function (o) { return o.hasOwnProperty("border") && o.anchors.margins === -5 })
    }

    function field(index) {
        return H.find(H.inputRows(page)[index], function (o) { return o.hasOwnProperty("placeholderText") })
    }

    // Tab from the page's own focus through `order`, round to the first
    // again; then Shift+Tab back through the same controls in reverse.
    function walk(order) {
        for (var i = 0; i < order.length; i++) {
            keyClick(Qt.Key_Tab)
            compare(focused(), order[i], "Tab " + (i + 1))
            var ring = ring_of(order[i])
            if (ring !== null)
                verify(ring.visible, "focus ring on Tab " + (i + 1))
        }
        keyClick(Qt.Key_Tab)
        compare(focused(), order[0], "Tab goes round")
        for (var j = order.length - 1; j >= 0; j--) {
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focused(), order[j], "Shift+Tab to " + j)
        }
    }

    function test_welcome() {
        load("qrc:/PageWelcome.qml")
        var picker = named("ui_seriallist")
        picker.namelist = ["/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"]
        picker.comname = "/dev/ttyUSB0"
        walk([named("ui_connect"), picker])

        // The picker opens with Enter, moves with the arrows, picks with Enter.
        picker.forceActiveFocus()
        keyClick(Qt.Key_Return)
        var list = picker.comlist
        tryVerify(function () { return list.opened }, 2000, "the list opens")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryVerify(function () { return !list.visible }, 2000, "the list closes")
        compare(picker.comname, "/dev/ttyUSB2")
        compare(focused(), picker)
        // Escape closes it without a change.
        keyClick(Qt.Key_Space)
        tryVerify(function () { return list.opened }, 2000)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !list.visible }, 2000)
        compare(picker.comname, "/dev/ttyUSB2")

        spy.signalName = "ui_dev_connect"
        spy.target = page
        named("ui_connect").forceActiveFocus()
        keyClick(Qt.Key_Enter)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "/dev/ttyUSB2")
    }

    function menu_button(name) {
        return named(name)
    }

    function test_main_menu() {
        load("qrc:/PageMainMenu.qml")
        walk([named("ui_update"), named("ui_param"), named("ui_stat"), named("ui_cal"), named("ui_disconnect")])

        // A function button opens its page with Space (the page goes on the
        // menu's parent, which the test removes with the stage).
        spy.signalName = "menu_funcpage_create"
        spy.target = page
        named("ui_stat").forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 2)
        spy.signalArguments[0][1].destroy()
        page.visible = true

        // Escape asks; Escape again keeps the connection, Enter ends it.
        spy.clear()
        spy.signalName = "ui_dev_disconnect"
        var question = named("ui_disconnect_question")
        keyClick(Qt.Key_Escape)
        verify(question.visible)
        keyClick(Qt.Key_Escape)
        verify(!question.visible)
        compare(spy.count, 0)
        verify(page.visible)
        keyClick(Qt.Key_Escape)
        verify(question.visible)
        keyClick(Qt.Key_Return)
        compare(spy.count, 1)
        verify(!page.visible)
    }

    function test_update_page() {
        load("qrc:/MenuPage/PageDevUpdate.qml")
        walk([named("ui_return"), named("ui_update_start"), named("ui_open")])
        named("ui_update_start").forceActiveFocus()
        keyClick(Qt.Key_Return)
        verify(H.textItem(page, "固件未选择") !== null, "Enter pressed the update button")

        // Locked while an update runs: Escape leaves the page alone.
        spy.signalName = "page_return"
        spy.target = page
        page.disable_select()
        keyClick(Qt.Key_Escape)
        compare(spy.count, 0)
        page.enable_select()
        keyClick(Qt.Key_Escape)
        compare(spy.count, 1)
    }

    function test_parameter_page() {
        load("qrc:/MenuPage/PageParamConfig.qml")
        page.paramlist = ["192.168.2.100", "0", "255.255.255.0", "100", "192.168.2.1", "200", "3000", "300"]
        var order = [named("ui_return")]
        for (var i = 0; i < 8; i++)
            order.push(field(i))
        order.push(named("ui_restore"), named("ui_restart"), named("ui_save"))
        walk(order)

        // Save from the keyboard after mending a field.
        spy.signalName = "ui_param_cfg"
        spy.target = page
        field(0).forceActiveFocus()
        field(0).selectAll()
        keyClick("1")
        named("ui_save").forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(spy.count, 0, "the refused address is not sent")
        compare(focused(), named("ui_save"), "the focus stays for the correction")
        field(0).forceActiveFocus()
        field(0).selectAll()
        keyClick("1"); keyClick("."); keyClick("2"); keyClick("."); keyClick("3"); keyClick("."); keyClick("4")
        named("ui_save").forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(spy.count, 1)
        compare(page.paramlist[0], "1.2.3.4")
    }

    function test_parameter_page_escape() {
        load("qrc:/MenuPage/PageParamConfig.qml")
        spy.signalName = "page_return"
        spy.target = page
        // Escape in a field goes back as well.
        field(3).forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(spy.count, 1)
    }

    function test_status_page() {
        load("qrc:/MenuPage/PageDevStatus.qml")
        walk([named("ui_return"), named("ui_refresh")])
        spy.signalName = "dev_status_refresh"
        spy.target = page
        named("ui_refresh").forceActiveFocus()
        keyClick(Qt.Key_Enter)
        compare(spy.count, 1)
        var returns = 0
        page.page_return.connect(function () { returns++ })
        keyClick(Qt.Key_Escape)
        compare(returns, 1)
    }

    function test_calibration_page() {
        load("qrc:/MenuPage/PageDevCalibration.qml")
        walk([named("ui_return"), named("ui_start")])
        spy.signalName = "start_calibration"
        spy.target = page
        named("ui_start").forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(spy.count, 1)
        // While it runs neither Escape nor the return icon leave the page.
        var returns = 0
        page.page_return.connect(function () { returns++ })
        keyClick(Qt.Key_Escape)
        compare(returns, 0)
        page.end_calibration()
        keyClick(Qt.Key_Escape)
        compare(returns, 1)
    }
}
