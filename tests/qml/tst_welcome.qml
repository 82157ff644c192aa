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

    // Only a module that never gave its identity gets the hint about the
    // port, the cable and the power; it goes with the next attempt.
    function test_silent_module_hint_data() {
        return [
            { tag: "no identity", error: "获取MAC标签失败", cause: "", hint: "请检查串口、接线和模块电源" },
            { tag: "port error", error: "通讯口异常!the line was hung up", cause: "", hint: "" },
            { tag: "port did not open", error: "通讯口打开异常!", cause: "串口被其他程序占用",
              hint: "串口被其他程序占用" },
            { tag: "no error", error: "", cause: "", hint: "" }
        ]
    }

    function test_silent_module_hint(data) {
        page.run_start()
        part("ui_info").txt = data.error
        page.port_error_cause = data.cause
        part("ui_waterripple").run = false
        compare(part("ui_info_hint").txt, data.hint)
        page.run_start()
        compare(part("ui_info_hint").txt, "")
    }

    function test_unchecked_port_name_is_sent() {
        page.run_start()
        compare(connect_spy.signalArguments[0][0], "NONE")
    }

    function test_run_finished_data() {
        return [
            { tag: "no error", error: "", answered: true, page_shown: false, entered: 1 },
            { tag: "error", error: "获取MAC标签失败", answered: false, page_shown: true, entered: 0 },
            // The gauge ran out before the module said anything: no main menu.
            { tag: "no answer yet", error: "", answered: false, page_shown: true, entered: 0 }
        ]
    }

    function test_run_finished(data) {
        page.module_answered = true   // left from an earlier connection
        page.run_start()
        compare(page.module_answered, false)
        page.module_answered = data.answered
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
            { tag: "none", ports: [], height: 80 },
            { tag: "three", ports: ["ttyS0", "ttyUSB0", "ttyUSB1"], height: 254 },
            { tag: "five", ports: ["a", "b", "c", "d", "e"], height: 370 },
            { tag: "six", ports: ["a", "b", "c", "d", "e", "f"], height: 370 }
        ]
    }

    // The list is made at the first click on the picker, and found then.
    function open_list(picker) {
        verify(findChild(picker, "comlist") === null, "the list exists before the first click")
        mouseClick(picker)
        var popup = findChild(picker, "comlist")
        verify(popup !== null, "no list after a click")
        tryVerify(function () { return popup.opened })
        return popup
    }

    function test_popup_rows(data) {
        var picker = part("ui_seriallist")
        picker.namelist = ["old1", "old2", "old3", "old4", "old5", "old6", "old7"]
        picker.namelist = data.ports
        var popup = open_list(picker)
        var list = findChild(picker, "listview")
        verify(list !== null)
        compare(list.count, data.ports.length)
        compare(popup.height, data.height)
        compare(picker.comname, "NONE")   // a new list does not choose a port
        // A list changed while the pop-up exists is shown in it.
        picker.namelist = ["x", "y"]
        compare(list.count, 2)
        compare(popup.height, 196)
    }

    // The list's last row opens a field for a serial device server's
    // address; the picker hands what is typed on and keeps the list open
    // with the reason while the address is refused.
    function test_network_port_entry() {
        var picker = part("ui_seriallist")
        picker.namelist = ["ttyUSB0"]
        var entered = []
        var refuse = function (address) {
            entered.push(address)
            picker.network_port_error = address.indexOf("://") < 0 ? "no address" : ""
        }
        picker.network_port_entered.connect(refuse)
        var popup = open_list(picker)
        var entry = findChild(picker, "ui_add_network_port")
        var field = findChild(picker, "ui_network_address")
        verify(entry !== null && field !== null)
        verify(!field.visible)
        mouseClick(entry)
        tryVerify(function () { return field.visible && field.activeFocus })
        keyClick(Qt.Key_X)
        keyClick(Qt.Key_Return)
        compare(entered, ["x"])
        verify(popup.visible, "a refused address keeps the list open")
        compare(findChild(picker, "ui_network_error").text, "no address")
        compare(field.text, "x", "the refused text stays to be mended")
        compare(picker.comname, "NONE", "Enter in the field picks no row")
        field.text = "tcp://h:1"
        keyClick(Qt.Key_Enter)
        compare(entered, ["x", "tcp://h:1"])
        tryVerify(function () { return !popup.visible })
        compare(field.text, "", "a taken address leaves the field empty for the next")
        picker.network_port_entered.disconnect(refuse)
    }

    // Addresses that differ only in their middle stay whole in the box and
    // in the rows; the box grows for a long one, up to its widest.
    function test_whole_port_names_data() {
        return [
            { tag: "short", name: "COM3", width: 110 },
            { tag: "local", name: "/dev/pts/14", width: 0 },
            { tag: "raw server", name: "tcp://127.0.0.1:2001", width: 0 },
            { tag: "telnet server", name: "rfc2217://[::1]:2001", width: 0 },
            { tag: "long", name: "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", width: 280 }
        ]
    }

    function test_whole_port_names(data) {
        var picker = part("ui_seriallist")
        picker.comname = data.name
        var shown = findChild(picker, "ui_comname")
        compare(shown.text, data.name)
        compare(shown.elide, Text.ElideNone)
        verify(!shown.truncated)
        if (data.width === 0)
            verify(picker.width > 110 && picker.width <= picker.widest, picker.width)
        else
            compare(picker.width, data.width)
        picker.namelist = [data.name, "tcp://127.0.0.2:2001"]
        var popup = open_list(picker)
        var list = findChild(picker, "listview")
        tryVerify(function () { return list.itemAtIndex(1) !== null })
        for (var i = 0; i < 2; i++) {
            var name = findChild(list.itemAtIndex(i), "port_name")
            compare(name.text, picker.namelist[i])
            compare(name.elide, Text.ElideNone)
            verify(!name.truncated)
        }
        popup.close()
    }

    // Opening the list asks what answers; its rows show it under each
    // name; F5 asks every port; closing it says so.
    function test_rows_show_answers() {
        var picker = part("ui_seriallist")
        var opened = 0, closed = 0, asked = 0
        var on_open = function () {
            opened++
            picker.port_answers = { "ttyUSB0": "PX30-RTU-MT · 适配器 · V1.0.0\n0A-01", "ttyS0": "无应答" }
        }
        var on_close = function () { closed++ }
        var on_ask = function () { asked++ }
        picker.list_opened.connect(on_open)
        picker.list_closed.connect(on_close)
        picker.ask_every_port.connect(on_ask)
        picker.namelist = ["ttyUSB0", "ttyS0", "ttyS1"]
        var popup = open_list(picker)
        compare(opened, 1)
        var list = findChild(picker, "listview")
        tryVerify(function () { return list.itemAtIndex(2) !== null })
        compare(findChild(list.itemAtIndex(0), "port_answer").text, "PX30-RTU-MT · 适配器 · V1.0.0\n0A-01")
        compare(findChild(list.itemAtIndex(1), "port_answer").text, "无应答")
        compare(findChild(list.itemAtIndex(2), "port_answer").text, "")
        keyClick(Qt.Key_F5)
        compare(asked, 1)
        mouseClick(findChild(picker, "ui_ask_every_port"))
        compare(asked, 2)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !popup.visible })
        compare(closed, 1)
        picker.list_opened.disconnect(on_open)
        picker.list_closed.disconnect(on_close)
        picker.ask_every_port.disconnect(on_ask)
    }

    function test_row_click_chooses_port() {
        var picker = part("ui_seriallist")
        picker.namelist = ["ttyUSB0", "ttyUSB1"]
        var popup = open_list(picker)
        var list = findChild(picker, "listview")
        tryVerify(function () { return list.itemAtIndex(1) !== null })
        mouseClick(list.itemAtIndex(1))
        compare(picker.comname, "ttyUSB1")
        tryVerify(function () { return !popup.visible })
        // The next click opens the same list again; none is made anew.
        mouseClick(picker)
        tryVerify(function () { return popup.opened })
        compare(findChild(picker, "comlist"), popup)
        mouseClick(list.itemAtIndex(0))
        compare(picker.comname, "ttyUSB0")
    }

    function test_click_outside_keeps_choice() {
        var picker = part("ui_seriallist")
        picker.namelist = ["ttyUSB0", "ttyUSB1"]
        picker.comname = "ttyUSB0"
        var popup = open_list(picker)
        mousePress(stage, 20, 20)
        mouseRelease(stage, 20, 20)
        tryVerify(function () { return !popup.visible })
        compare(picker.comname, "ttyUSB0")
    }

    // The carousel's two pictures and its interval timer, in declaration order.
    function carousel_parts(carousel) {
        var timer = null
        for (var i = 0; i < carousel.data.length; i++) {
            if (carousel.data[i].hasOwnProperty("interval"))
                timer = carousel.data[i]
        }
        return { canvas: carousel.children[0], effect: carousel.children[1], timer: timer }
    }

    function shown_path(image) {
        var url = String(image.source)
        return url === "" ? "" : url.substring(url.indexOf("/nonexistent/"))
    }

    function test_carousel_cycle_data() {
        return [
            { tag: "three pictures", count: 3, cur: [1, 2, 0, 1], pre: [1, 1, 2, 0] },
            { tag: "one picture", count: 1, cur: [1, 0, 0], pre: [1, 1, 0] },
            { tag: "no pictures", count: 0, cur: [1, 0, 0], pre: [1, 1, 0] }
        ]
    }

    function test_carousel_cycle(data) {
        var carousel = part("ui_image_item")
        var parts = carousel_parts(carousel)
        verify(parts.timer !== null)
        compare(parts.timer.interval, 4000)
        verify(parts.timer.running)
        compare(carousel.duration, 2000)
        carousel.duration = 10
        var paths = []
        for (var n = 0; n < data.count; n++)
            paths.push("/nonexistent/product/p" + n + ".png")
        carousel.imglist = paths
        for (var step = 0; step < data.cur.length; step++) {
            if (step > 0) {
                carousel.animationImageInterchange()
                verify(!parts.effect.visible)
                verify(!parts.timer.running)
                tryCompare(carousel, "ischange", true)
                compare(parts.canvas.opacity, 0)
                verify(parts.effect.visible)
                verify(parts.timer.running)
            }
            compare(carousel.curIndex, data.cur[step], "step " + step)
            compare(carousel.preIndex, data.pre[step], "step " + step)
            compare(shown_path(parts.canvas), data.cur[step] < data.count ? paths[data.cur[step]] : "")
            compare(shown_path(parts.effect), data.pre[step] < data.count ? paths[data.pre[step]] : "")
        }
    }

    function test_hidden_carousel_waits_until_shown() {
        var carousel = part("ui_image_item")
        var parts = carousel_parts(carousel)
        carousel.duration = 10
        page.visible = false
        carousel.animationImageInterchange()
        tryCompare(carousel, "ischange", true)
        verify(!parts.timer.running)
        page.visible = true
        verify(parts.timer.running)
    }

    // A direct child of the page matching `pred`.
    function page_child(pred) {
        for (var i = 0; i < page.children.length; i++) {
            if (pred(page.children[i]))
                return page.children[i]
        }
        return null
    }

    function test_layout_data() {
        return [
            { tag: "slide show", name: "ui_image_item", x: 32, y: 80, width: 320, height: 480 },
            { tag: "port picker", name: "ui_seriallist", x: 670, y: 540, width: 110, height: 40 },
            { tag: "port label", label: "通讯串口:", x: 540, y: 546, width: 120, height: 27 },
            { tag: "connect button", name: "ui_connect", x: 470, y: 246, width: 270, height: 50 },
            { tag: "status line", name: "ui_info", x: 470, y: 136, width: 270, height: 30 },
            { tag: "ripple gauge", name: "ui_waterripple", x: 450, y: 190, width: 330, height: 220 }
        ]
    }

    function test_layout(data) {
        var item = data.name ? part(data.name)
                             : page_child(function (c) { return c.txt === data.label })
        verify(item !== null)
        var at = item.mapToItem(page, 0, 0)
        compare(at.x, data.x)
        compare(at.y, data.y)
        compare(item.width, data.width)
        compare(item.height, data.height)
    }

    function test_version_line() {
        var version = page_child(function (c) { return c.hasOwnProperty("text") && String(c.text).indexOf("ver") === 0 })
        verify(version !== null)
        compare(version.text, "ver" + Qt.application.version)
        compare(version.x, 20)
        compare(version.y + version.height, 580)
    }
}
