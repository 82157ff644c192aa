import QtQuick 2.12
import QtTest 1.12
import "helpers.js" as H

Item {
    id: top
    width: 800
    height: 600

    TestCase {
        name: "PageDevStatus"
        when: windowShown

        property var page: null

        SignalSpy { id: refreshSpy; signalName: "dev_status_refresh" }

        function init() {
            var comp = Qt.createComponent("qrc:/MenuPage/PageDevStatus.qml")
            compare(comp.status, Component.Ready, comp.errorString())
            page = comp.createObject(top)
            verify(page !== null)
            refreshSpy.clear()
            refreshSpy.target = page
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

        readonly property var titles: ["运行时间：", "MAC地址：", "适配器IP：", "端口号：",
                                       "IO总数量：", "IO在线数量：", "IO离线卡槽：", "IO配置异常卡槽："]

        function test_captions_only_before_status() {
            var rows = H.textRows(page)
            compare(rows.length, 8)
            for (var i = 0; i < 8; i++) {
                compare(rows[i].title, titles[i])
                compare(rows[i].text, "")
            }
        }

        function test_status_rows_with_port_fourth() {
            page.statusinfo = ["1天1小时1分1秒", "0A-1B-2C-3D-4E-5F", "192.168.2.100", "8",
                               "7", "3 ", "无", "502"]
            var rows = H.textRows(page)
            var expected = ["1天1小时1分1秒", "0A-1B-2C-3D-4E-5F", "192.168.2.100", "502",
                            "8", "7", "3 ", "无"]
            for (var i = 0; i < 8; i++) {
                compare(rows[i].title, titles[i])
                compare(rows[i].text, expected[i])
            }
            for (i = 1; i < 8; i++)
                verify(rows[i].y > rows[i - 1].y, "rows run top to bottom")
        }

        // Lists of many slots stay readable: at most two lines, never below
        // 12 px, nothing cut off and nothing beyond the row's width.
        function test_slot_lists_stay_readable_data() {
            var all = ""
            for (var i = 1; i <= 32; i++)
                all += i + " "
            return [
                { tag: "32 slots", text: all },
                { tag: "one slot", text: "1 " },
                { tag: "none", text: "无" }
            ]
        }

        function test_slot_lists_stay_readable(data) {
            page.statusinfo = ["", "", "", "32", "0", data.text, data.text, ""]
            var rows = H.textRows(page)
            for (var r = 6; r < 8; r++) {
                var value = H.find(rows[r], function (o) { return o.objectName === "wrapped_value" })
                verify(value !== null && value.visible, "the slot row wraps")
                compare(value.text, data.text)
                tryVerify(function () { return value.lineCount >= 1 })
                verify(value.lineCount <= 2, "lines: " + value.lineCount)
                verify(!value.truncated, "nothing cut off")
                verify(value.fontInfo.pixelSize >= 12, "drawn at " + value.fontInfo.pixelSize + " px")
                verify(value.contentWidth <= value.width + 1, "within the row")
                // The value does not run under the refresh button.
                var right = value.mapToItem(page, value.width, 0).x
                var button = H.buttonWithText(page, "刷新")
                verify(right <= button.mapToItem(page, 0, 0).x, "right edge " + right)
            }
        }

        function test_refresh_never_locks() {
            var button = H.buttonWithText(page, "刷新")
            for (var i = 1; i <= 3; i++) {
                click(button)
                compare(refreshSpy.count, i)
                verify(page.enabled && button.enabled)
            }
            verify(Qt.colorEqual(button.color, "#1296db"), "filled while the pointer is over it")
            mouseMove(page, 400, 20)
            verify(Qt.colorEqual(button.color, "transparent"))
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
