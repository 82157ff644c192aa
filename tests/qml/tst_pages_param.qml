import QtQuick 2.12
import QtTest 1.12
import "helpers.js" as H

Item {
    id: top
    width: 800
    height: 600

    readonly property var good: ["192.168.2.100", "0", "255.255.255.0", "100", "192.168.2.1", "200", "3000", "300"]

    TestCase {
        name: "PageParamConfig"
        when: windowShown

        property var page: null

        SignalSpy { id: cfgSpy; signalName: "ui_param_cfg" }
        SignalSpy { id: listSpy; signalName: "paramlistChanged" }

        function init() {
            var comp = Qt.createComponent("qrc:/MenuPage/PageParamConfig.qml")
            compare(comp.status, Component.Ready, comp.errorString())
            page = comp.createObject(top)
            verify(page !== null)
            cfgSpy.clear()
            cfgSpy.target = page
            listSpy.clear()
            listSpy.target = page
        }

        function cleanup() {
            if (page)
                page.destroy()
            page = null
        }

        function click(item) {
            mouseMove(item, item.width / 2, item.height / 2)
            mouseClick(item)
        }

        function message() {
            return H.find(page, function (o) {
                return o.hasOwnProperty("txtcol") && o.txtcol === "red"
            }).text
        }

        function button(txt) {
            return H.find(page, function (o) {
                return o.hasOwnProperty("txt") && o.txt === txt && typeof o.buttonClick === "function"
            })
        }

        function withEntry(index, value) {
            var list = top.good.slice()
            list[index] = value
            return list
        }

        function test_paramlist_fills_rows_in_order() {
            page.paramlist = top.good.slice()
            var rows = H.inputRows(page)
            compare(rows.length, 8)
            var titles = ["IP地址：", "DI基地址：", "子网掩码：", "DO基地址：", "网关：", "AI基地址：", "连接保持时间：", "AO基地址："]
            var hints = ["格式：192.168.2.100", "最大65535", "格式：255.255.255.0", "最大65535",
                         "格式：192.168.2.1", "最大值65535", "单位ms", "最大值65535"]
            for (var i = 0; i < 8; i++) {
                compare(rows[i].title, titles[i])
                compare(rows[i].remind, hints[i])
                compare(rows[i].value, top.good[i])
            }
            // Two columns: IP beside DI, mask below IP.
            compare(rows[0].y, rows[1].y)
            verify(rows[2].y > rows[0].y)
            compare(rows[0].x, rows[2].x)
        }

        function test_short_paramlist_empties_the_other_rows() {
            page.paramlist = top.good.slice()
            page.paramlist = ["10.0.0.1"]
            var rows = H.inputRows(page)
            compare(rows[0].value, "10.0.0.1")
            for (var i = 1; i < 8; i++)
                compare(rows[i].value, "", "row " + i)
        }

        function test_typing_lands_in_paramlist_in_place() {
            page.paramlist = top.good.slice()
            listSpy.clear()
            var rows = H.inputRows(page)
            mouseClick(rows[3], rows[3].width - 10, rows[3].height / 2)
            keyClick(Qt.Key_End)
            keyClick("7")
            compare(page.paramlist[3], "1007")
            compare(listSpy.count, 0)
        }

        function test_save_checks_data() {
            return [
                { tag: "all good", list: top.good, msg: "" },
                { tag: "DI 8192", list: withEntry(1, "8192"), msg: "DI基地址非法!", field: 1 },
                { tag: "DI 8191", list: withEntry(1, "8191"), msg: "" },
                { tag: "DO 12288", list: withEntry(3, "12288"), msg: "DO基地址非法!", field: 3 },
                { tag: "DO 12289", list: withEntry(3, "12289"), msg: "" },
                { tag: "AI 10000", list: withEntry(5, "10000"), msg: "AI基地址非法!", field: 5 },
                { tag: "AO 8192", list: withEntry(7, "8192"), msg: "AO基地址非法!", field: 7 },
                { tag: "DI 65536", list: withEntry(1, "65536"), msg: "DI基地址溢出", field: 1 },
                { tag: "DO 70000", list: withEntry(3, "70000"), msg: "DO基地址溢出", field: 3 },
                { tag: "AI 65536", list: withEntry(5, "65536"), msg: "AI基地址溢出", field: 5 },
                { tag: "AI 65535", list: withEntry(5, "65535"), msg: "" },
                { tag: "AO 99999", list: withEntry(7, "99999"), msg: "AO基地址溢出", field: 7 },
                { tag: "illegal range before overflow", list: ["192.168.2.100", "70000", "255.255.255.0", "9000", "192.168.2.1", "0", "0", "0"], msg: "DO基地址非法!", field: 3 },
                { tag: "keep 65536", list: withEntry(6, "65536"), msg: "数值溢出", field: 6 },
                { tag: "keep 65535", list: withEntry(6, "65535"), msg: "" },
                { tag: "keep overflow after base address", list: ["192.168.2.100", "9000", "255.255.255.0", "0", "192.168.2.1", "0", "65536", "0"], msg: "DI基地址非法!", field: 1 },
                { tag: "empty base address", list: withEntry(5, ""), msg: "" },
                { tag: "dotted base address", list: withEntry(1, "1.5"), msg: "DI基地址非法!", field: 1 },
                { tag: "dotted keep time", list: withEntry(6, "30.00"), msg: "数值溢出", field: 6 },
                { tag: "IP three parts", list: withEntry(0, "192.168.2"), msg: "IP地址非法!", field: 0 },
                { tag: "IP five parts", list: withEntry(0, "192.168.2.1.5"), msg: "IP地址非法!", field: 0 },
                { tag: "IP part 256", list: withEntry(0, "192.168.2.256"), msg: "IP地址非法!", field: 0 },
                { tag: "IP empty part", list: withEntry(0, "192.168..1"), msg: "IP地址非法!", field: 0 },
                { tag: "IP trailing dot", list: withEntry(0, "192.168.2.1."), msg: "IP地址非法!", field: 0 },
                { tag: "IP empty", list: withEntry(0, ""), msg: "IP地址非法!", field: 0 },
                { tag: "IP part of four digits", list: withEntry(0, "1921.168.2.1"), msg: "IP地址非法!", field: 0 },
                { tag: "IP all zero", list: withEntry(0, "0.0.0.0"), msg: "" },
                { tag: "IP 255s", list: withEntry(0, "255.255.255.255"), msg: "" },
                { tag: "mask part 300", list: withEntry(2, "255.255.300.0"), msg: "子网掩码非法!", field: 2 },
                { tag: "mask empty", list: withEntry(2, ""), msg: "子网掩码非法!", field: 2 },
                { tag: "gateway two parts", list: withEntry(4, "192.168"), msg: "网关非法!", field: 4 },
                { tag: "gateway 1000", list: withEntry(4, "192.168.2.1000"), msg: "网关非法!", field: 4 },
                { tag: "base addresses before addresses", list: ["", "8192", "", "0", "", "0", "0", "0"], msg: "DI基地址非法!", field: 1 },
                { tag: "IP before mask", list: ["1.2.3", "0", "1.2", "0", "1", "0", "0", "0"], msg: "IP地址非法!", field: 0 },
            ]
        }

        function flagged_fields() {
            var rows = H.inputRows(page)
            var flagged = []
            for (var i = 0; i < rows.length; i++) {
                if (rows[i].flagged)
                    flagged.push(i)
            }
            return flagged
        }

        // Save through the real button; a refused save shows its message,
        // outlines the field at fault and sends nothing, a passed one shows
        // the waiting text and sends type 1.
        function test_save_checks(data) {
            page.tick_ms = 20
            page.paramlist = data.list.slice()
            click(button("保存"))
            if (data.msg.length > 0) {
                verify(data.field !== undefined, "row names its field")
                compare(message(), data.msg)
                compare(flagged_fields(), [data.field])
                compare(cfgSpy.count, 0)
                verify(page.enabled, "the page stays open for the correction")
                compare(page.paramlist, data.list, "the entries are kept")
            } else {
                verify(!page.enabled)
                compare(flagged_fields(), [])
                compare(cfgSpy.count, 1)
                compare(cfgSpy.signalArguments[0][0], 1)
                verify(message().indexOf("保存中") === 0)
                compare(page.paramlist, data.list)
            }
        }

        // Restart is sent at once, without any check of the entries.
        function test_restart_is_one_click() {
            page.paramlist = ["", "9000", "x", "", "", "", "", ""]
            click(button("重启"))
            verify(!page.enabled)
            compare(cfgSpy.count, 1)
            compare(cfgSpy.signalArguments[0][0], 2)
            compare(message(), "重启中")
            compare(page.loginfo, "重启中")
        }

        function question() {
            return H.find(page, function (o) { return o.objectName === "ui_restore_question" })
        }

        function named(name) {
            return H.find(page, function (o) { return o.objectName === name })
        }

        // A factory restore asks first, naming the module; only a yes sends
        // it (unchecked, like restart), by key or by click.
        function test_restore_asks_first_data() {
            return [
                { tag: "Enter confirms", keys: [Qt.Key_Return], sent: true },
                { tag: "keypad Enter confirms", keys: [Qt.Key_Enter], sent: true },
                { tag: "Space on the focused yes", keys: [Qt.Key_Space], sent: true },
                { tag: "Escape cancels", keys: [Qt.Key_Escape], sent: false },
                { tag: "Tab to no, Space", keys: [Qt.Key_Tab, Qt.Key_Space], sent: false },
                { tag: "click on yes", click: "ui_confirm_yes", sent: true },
                { tag: "click on no", click: "ui_confirm_no", sent: false },
            ]
        }

        function test_restore_asks_first(data) {
            page.module_model = "PX30-RTU-MT"
            page.module_identity = "00-11-22-33-44-55-66-77-88-99-AA-BB"
            page.paramlist = ["", "9000", "x", "", "", "", "", ""]
            click(button("出厂恢复"))
            compare(cfgSpy.count, 0)
            verify(question().visible)
            var asked = named("ui_confirm_text").text.replace(/\u2060/g, "")
            verify(asked.indexOf("PX30-RTU-MT") >= 0, asked)
            verify(asked.indexOf("00-11-22-33-44-55-66-77-88-99-AA-BB") >= 0, asked)
            // The page underneath takes no click while the question is open.
            mouseClick(button("重启"))
            compare(cfgSpy.count, 0)

            if (data.click)
                click(named(data.click))
            else
                data.keys.forEach(function (key) { keyClick(key) })
            verify(!question().visible)
            if (data.sent) {
                compare(cfgSpy.count, 1)
                compare(cfgSpy.signalArguments[0][0], 0)
                compare(message(), "恢复中")
                verify(!page.enabled)
            } else {
                compare(cfgSpy.count, 0)
                compare(message(), "")
                verify(page.enabled)
            }
        }

        // The refusal stays however long the user looks for the fault, and
        // goes with the first change to a field; the outline goes with it.
        function test_refused_save_stays_until_a_field_changes() {
            page.tick_ms = 20
            page.paramlist = withEntry(0, "192.168.2")
            click(button("保存"))
            compare(message(), "IP地址非法!")
            wait(page.tick_ms * 15)
            compare(message(), "IP地址非法!")
            compare(flagged_fields(), [0])
            var frame = H.find(H.inputRows(page)[0], function (o) { return o.objectName === "input_frame" })
            compare(String(frame.border.color), "#ff0000")

            var rows = H.inputRows(page)
            mouseClick(rows[0], rows[0].width - 10, rows[0].height / 2)
            keyClick(Qt.Key_End)
            keyClick(".")
            keyClick("9")
            compare(message(), "")
            compare(flagged_fields(), [])
            click(button("保存"))
            compare(cfgSpy.count, 1)
            compare(page.paramlist[0], "192.168.2.9")
        }

        function test_answer_shown_then_cleared_data() {
            return [
                { tag: "success", txt: "成功" },
                { tag: "refused", txt: "配置失败,请重试!" },
            ]
        }

        function test_answer_shown_then_cleared(data) {
            page.tick_ms = 50
            page.paramlist = top.good.slice()
            click(button("保存"))
            wait(120)
            page.ui_show_param_result(data.txt)
            compare(message(), data.txt)
            // The waiting dots stop with the answer.
            wait(150)
            compare(message(), data.txt)
            verify(!page.enabled)
            tryCompare(page, "enabled", true, 2000)
            compare(message(), "")
            compare(page.loginfo, "")
            compare(page.paramlist, top.good, "the entries are kept")
        }

        function test_waiting_dots_then_timeout() {
            page.tick_ms = 10
            var seen = []
            var line = H.find(page, function (o) { return o.hasOwnProperty("txtcol") && o.txtcol === "red" })
            line.textChanged.connect(function () { seen.push(line.text) })
            page.paramlist = top.good.slice()
            click(button("保存"))
            tryCompare(page, "enabled", true, 10000)

            var timeout = seen.indexOf("配置超时,请重试!")
            verify(timeout > 0, "time-out shown")
            var waiting = seen.slice(0, timeout)
            var cycle = ["保存中", "保存中.", "保存中..", "保存中..."]
            for (var i = 0; i < waiting.length; i++)
                compare(waiting[i], cycle[i % 4], "waiting text " + i)
            // Three dots on ticks 4, 8, ... 132; the time-out comes on tick 134.
            compare(waiting.filter(function (t) { return t === "保存中..." }).length, 33)
            compare(waiting[waiting.length - 1], "保存中.")
            compare(page.dotwait, 101)
            // The time-out stays until a field changes, not only for the
            // result's 2 s; values read again from the module do not end it.
            wait(page.tick_ms * 30)
            compare(message(), "配置超时,请重试!")
            page.paramlist = withEntry(0, "10.0.0.9")
            compare(message(), "配置超时,请重试!")
            H.inputRows(page)[1].set_txt("7")
            compare(message(), "")
        }

        function test_later_answer_restarts_message_time() {
            page.paramlist = top.good.slice()
            click(button("保存"))
            page.ui_show_param_result("成功")
            wait(1200)
            page.ui_show_param_result("配置失败,请重试!")
            wait(1200)
            verify(!page.enabled, "2 s counted from the later answer")
            compare(message(), "配置失败,请重试!")
            tryCompare(page, "enabled", true, 3000)
        }

        function test_paramlist_while_waiting() {
            page.tick_ms = 50
            page.paramlist = top.good.slice()
            click(button("保存"))
            var fresh = withEntry(0, "10.0.0.5")
            page.paramlist = fresh
            compare(H.inputRows(page)[0].value, "10.0.0.5")
            verify(!page.enabled)
            tryVerify(function () { return message().indexOf("保存中.") === 0 }, 1000, "still waiting")
            compare(cfgSpy.count, 1)
        }

        function test_disabled_page_ignores_input() {
            page.paramlist = top.good.slice()
            click(button("重启"))
            var returns = 0
            page.page_return.connect(function () { returns++ })
            click(button("保存"))
            click(H.returnIcon(page))
            compare(cfgSpy.count, 1)
            compare(returns, 0)
            var rows = H.inputRows(page)
            mouseClick(rows[1], rows[1].width - 10, rows[1].height / 2)
            keyClick("9")
            compare(page.paramlist[1], "0")
        }

        function test_return_emits_then_destroys() {
            var order = []
            page.page_return.connect(function () { order.push("page_return") })
            page.selfDelete.connect(function () { order.push("selfDelete") })
            click(H.returnIcon(page))
            compare(order, ["page_return", "selfDelete"])
            tryVerify(function () { return page === null }, 1000, "page destroyed")
        }
    }
}
