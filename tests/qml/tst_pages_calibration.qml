import QtQuick 2.12
import QtTest 1.12
import "helpers.js" as H

Item {
    id: top
    width: 800
    height: 600

    TestCase {
        name: "PageDevCalibration"
        when: windowShown

        property var page: null

        SignalSpy { id: startSpy; signalName: "start_calibration" }
        SignalSpy { id: returnSpy; signalName: "page_return" }

        function init() {
            var comp = Qt.createComponent("qrc:/MenuPage/PageDevCalibration.qml")
            compare(comp.status, Component.Ready, comp.errorString())
            page = comp.createObject(top)
            verify(page !== null)
            startSpy.clear()
            startSpy.target = page
            returnSpy.clear()
            returnSpy.target = page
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

        function startButton() { return H.buttonWithText(page, "开始") }

        function stateLine() {
            return H.find(page, function (o) {
                return o.hasOwnProperty("horizontalAlignment") && o.color !== undefined
                        && Qt.colorEqual(o.color, "#1296db") && o.text !== "开始"
            }).text
        }

        function busy() {
            return H.find(page, function (o) { return o.hasOwnProperty("running") }).running
        }

        function test_ready_at_load() {
            compare(stateLine(), "")
            compare(busy(), false)
            verify(startButton().enabled && H.returnIcon(page).enabled)
            var title = H.textItem(page, "将所有通道与校准源正确连接后点击<开始>按钮进行校准")
            verify(title !== null)
            compare(title.textFormat, Text.PlainText)
        }

        function test_start_calibrates_and_locks() {
            var button = startButton()
            click(button)
            compare(startSpy.count, 1)
            compare(stateLine(), "校准中...")
            compare(busy(), true)
            verify(!button.enabled && !H.returnIcon(page).enabled)

            // Neither the pointer nor clicks change anything while calibrating.
            // The button looks plain, not pressed, although the pointer that
            // clicked it is still over it.
            var fill = "transparent"
            verify(Qt.colorEqual(button.color, fill), "plain while calibrating")
            mouseMove(page, 400, 20)
            verify(Qt.colorEqual(button.color, fill), "look unchanged on leaving")
            mouseMove(button, 20, 20)
            verify(Qt.colorEqual(button.color, fill), "look unchanged on entering")
            click(button)
            click(H.returnIcon(page))
            compare(startSpy.count, 1)
            compare(returnSpy.count, 0)
            verify(Qt.colorEqual(button.color, fill), "look unchanged after the pointer went elsewhere")
        }

        function test_end_then_start_again() {
            click(startButton())
            page.end_calibration()
            compare(stateLine(), "校准完成!")
            compare(busy(), false)
            verify(startButton().enabled && H.returnIcon(page).enabled)

            click(startButton())
            compare(startSpy.count, 2)
            compare(stateLine(), "校准中...")
            compare(busy(), true)
        }

        function test_end_while_ready() {
            page.end_calibration()
            compare(stateLine(), "校准完成!")
            compare(busy(), false)
            compare(startSpy.count, 0)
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
