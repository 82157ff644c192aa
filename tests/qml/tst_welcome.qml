import QtQuick 2.12
import QtTest 1.12

TestCase {
    id: test_case
    name: "WelcomePage"
    width: 800
    height: 600
    when: windowShown

    property var stage: null
    property var page: null

    Component {
        id: stage_component
        Item { width: 800; height: 600 }
    }

    SignalSpy { id: connect_spy; signalName: "ui_dev_connect" }
    SignalSpy { id: enter_spy; signalName: "ui_enter_mainpage" }

    function part(name) {
        var found = findChild(page, name)
        verify(found !== null, "no " + name)
        return found
    }

    function init() {
        // The TestCase item is not shown; the page goes on the window itself.
        stage = stage_component.createObject(test_case.parent)
        var component = Qt.createComponent("qrc:/PageWelcome.qml")
        compare(component.status, Component.Ready, component.errorString())
        page = component.createObject(stage)
        verify(page !== null)
        connect_spy.clear()
        connect_spy.target = page
        enter_spy.clear()
        enter_spy.target = page
    }

    function cleanup() {
        page.destroy()
        stage.destroy()
        stage = null
        page = null
    }

    function test_connect_button_starts_the_attempt() {
        part("ui_seriallist").comname = "ttyUSB3"
        part("ui_info").txt = "通讯口打开异常!"
        mouseClick(stage, 600, 270)
        compare(connect_spy.count, 1)
        compare(connect_spy.signalArguments[0][0], "ttyUSB3")
        var ripple = part("ui_waterripple")
        verify(ripple.run)
        verify(ripple.visible)
        verify(!part("ui_connect").visible)
        verify(!part("ui_seriallist").enabled)
        compare(part("ui_info").txt, "")
    }

    function test_unchecked_port_name_is_sent() {
        page.run_start()
        compare(connect_spy.signalArguments[0][0], "NONE")
    }

    function test_run_finished_data() {
        return [
            { tag: "no error", error: "", page_shown: false, entered: 1 },
            { tag: "error", error: "获取MAC标签失败", page_shown: true, entered: 0 }
        ]
    }

    function test_run_finished(data) {
        page.run_start()
        part("ui_info").txt = data.error
        part("ui_waterripple").run = false   // the gauge's runend ends the attempt
        compare(page.visible, data.page_shown)
        compare(enter_spy.count, data.entered)
        compare(part("ui_info").txt, data.error)
        // Shown again (after a port error, say) the page is ready for a new attempt.
        page.visible = true
        verify(part("ui_connect").visible)
        verify(part("ui_seriallist").enabled)
        verify(!part("ui_waterripple").visible)
        // A second report repeats the same decision.
        page.run_finished()
        compare(enter_spy.count, 2 * data.entered)
    }

    function test_popup_rows_data() {
        return [
            { tag: "none", ports: [], height: 0 },
            { tag: "three", ports: ["ttyS0", "ttyUSB0", "ttyUSB1"], height: 120 },
            { tag: "five", ports: ["a", "b", "c", "d", "e"], height: 200 },
            { tag: "six", ports: ["a", "b", "c", "d", "e", "f"], height: 200 }
        ]
    }

    function test_popup_rows(data) {
        var picker = part("ui_seriallist")
        picker.namelist = ["old1", "old2", "old3", "old4", "old5", "old6", "old7"]
        picker.namelist = data.ports
        var popup = findChild(picker, "comlist")
        var list = findChild(picker, "listview")
        verify(popup !== null && list !== null)
        compare(list.count, data.ports.length)
        compare(popup.height, data.height)
        compare(picker.comname, "NONE")   // a new list does not choose a port
    }

    function test_row_click_chooses_port() {
        var picker = part("ui_seriallist")
        picker.namelist = ["ttyUSB0", "ttyUSB1"]
        mouseClick(picker)
        var popup = findChild(picker, "comlist")
        tryVerify(function () { return popup.opened })
        var list = findChild(picker, "listview")
        tryVerify(function () { return list.itemAtIndex(1) !== null })
        mouseClick(list.itemAtIndex(1))
        compare(picker.comname, "ttyUSB1")
        tryVerify(function () { return !popup.visible })
    }

    function test_click_outside_keeps_choice() {
        var picker = part("ui_seriallist")
        picker.namelist = ["ttyUSB0", "ttyUSB1"]
        picker.comname = "ttyUSB0"
        mouseClick(picker)
        var popup = findChild(picker, "comlist")
        tryVerify(function () { return popup.opened })
        mousePress(stage, 20, 20)
        mouseRelease(stage, 20, 20)
        tryVerify(function () { return !popup.visible })
        compare(picker.comname, "ttyUSB0")
    }
}
