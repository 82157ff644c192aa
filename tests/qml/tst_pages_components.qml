import QtQuick 2.12
import QtTest 1.12
import "helpers.js" as H

Item {
    id: top
    width: 800
    height: 600


    function create(url, props) {
        var comp = Qt.createComponent(url)
        if (comp.status !== Component.Ready)
            console.log(comp.errorString())
        var obj = comp.createObject(top, props || {})
        return obj
    }

    TestCase {
        name: "ItemInput"
        when: windowShown

        property var row: null

        function init() {
            row = create("qrc:/ItemInput.qml", { x: 10, y: 10, title: "DI基地址：", remind: "最大65535" })
            verify(row !== null)
        }

        function cleanup() {
            row.destroy()
            row = null
        }

        // Focuses the field the way a user does: a click into its right part.
        function typeInto(keys) {
            mouseClick(row, row.width - 20, row.height / 2)
            for (var i = 0; i < keys.length; i++)
                keyClick(keys.charAt(i))
        }

        function test_typing_data() {
            return [
                { tag: "digits", keys: "8192", value: "8192" },
                { tag: "dotted address", keys: "192.168.2.100", value: "192.168.2.100" },
                { tag: "letters refused", keys: "abc", value: "" },
                { tag: "letter between digits", keys: "1a2", value: "12" },
                { tag: "signs and blanks refused", keys: "-+ ,x", value: "" },
                { tag: "24 characters fit", keys: "123456789012345678901234", value: "123456789012345678901234" },
                { tag: "25th character refused", keys: "1234567890123456789012345", value: "123456789012345678901234" },
            ]
        }

        function test_typing(data) {
            typeInto(data.keys)
            compare(row.value, data.value)
        }

        function test_set_and_clean() {
            row.set_txt("192.168.2.1")
            compare(row.value, "192.168.2.1")
            row.clean_txt()
            compare(row.value, "")
        }

        function test_value_is_output_only() {
            row.set_txt("100")
            row.value = "7"
            typeInto("5")
            // The field kept its own text; the typed digit is appended to it.
            compare(row.value, "1005")
        }

        function test_hint_shown_in_empty_field() {
            var field = H.find(row, function (o) { return o.hasOwnProperty("placeholderText") })
            verify(field !== null)
            compare(field.placeholderText, "最大65535")
        }
    }

    TestCase {
        name: "ItemQmlText"
        when: windowShown

        function test_long_value_shrinks_to_its_half() {
            var row = create("qrc:/ItemQmlText.qml", { title: "运行时间：", text: "1" })
            verify(row !== null)
            var caption = H.textItem(row, "运行时间：")
            var value = H.textItem(row, "1")
            verify(caption !== null && value !== null)
            waitForRendering(row)
            var captionSize = caption.fontInfo.pointSize
            var shortSize = value.fontInfo.pointSize

            row.text = "1234天23小时59分59秒 and a good deal more"
            waitForRendering(row)
            verify(value.fontInfo.pointSize < shortSize,
                   "value font " + value.fontInfo.pointSize + " not below " + shortSize)
            verify(value.contentWidth <= row.width / 2 + 1)
            compare(caption.fontInfo.pointSize, captionSize)
            row.destroy()
        }

        function test_halves_meet_in_the_middle() {
            var row = create("qrc:/ItemQmlText.qml", { title: "IP：", text: "10.0.0.1", txtcol: "red" })
            var caption = H.textItem(row, "IP：")
            var value = H.textItem(row, "10.0.0.1")
            compare(caption.horizontalAlignment, Text.AlignRight)
            compare(value.horizontalAlignment, Text.AlignLeft)
            compare(caption.mapToItem(row, caption.width, 0).x, row.width / 2)
            // The value begins a small gap after the middle: an English
            // caption's colon leaves no room of its own.
            compare(value.mapToItem(row, 0, 0).x, row.width / 2 + row.gap)
            verify(row.gap >= 4)
            verify(Qt.colorEqual(value.color, "red"))
            row.destroy()
        }
    }

    TestCase {
        name: "ItemQmlButton"
        when: windowShown

        SignalSpy { id: clickSpy; signalName: "buttonClick" }

        function filled(button) {
            var label = H.textItem(button, button.txt)
            return Qt.colorEqual(button.color, "#1296db") && Qt.colorEqual(label.color, "white")
        }

        function plain(button) {
            var label = H.textItem(button, button.txt)
            return Qt.colorEqual(button.color, "transparent") && Qt.colorEqual(label.color, "#1296db")
        }

        function test_hover_look_follows_the_pointer() {
            var button = create("qrc:/ItemQmlButton.qml", { x: 100, y: 100, txt: "保存" })
            verify(plain(button))
            mouseMove(button, 20, 20)
            verify(filled(button))
            mousePress(button, 20, 20)
            verify(filled(button), "pressing keeps the filled look")
            mouseMove(button, -30, -30)
            verify(plain(button), "leaving while pressed restores the look")
            mouseRelease(button, -30, -30)
            verify(plain(button))
            mouseMove(button, -40, -40)
            mouseMove(button, 60, 30)
            verify(filled(button), "coming back fills it again")
            mouseMove(button, 200, 200)
            verify(plain(button))
            button.destroy()
        }

        function test_locked_button_is_grey_and_still() {
            var button = create("qrc:/ItemQmlButton.qml", { x: 100, y: 100, txt: "更新" })
            clickSpy.clear()
            clickSpy.target = button
            var label = H.textItem(button, "更新")
            mouseMove(button, 20, 20)
            verify(filled(button))
            button.locked = true
            verify(!button.enabled)
            verify(Qt.colorEqual(button.color, "gray") && Qt.colorEqual(button.border.color, "gray"))
            verify(Qt.colorEqual(label.color, "white"))
            mouseMove(button, 200, 200)
            mouseMove(button, 30, 30)
            mouseClick(button)
            compare(clickSpy.count, 0, "a locked button takes no click")
            verify(Qt.colorEqual(button.color, "gray"), "nor shows hover")
            button.locked = false
            verify(plain(button), "unlocked, it looks plain until the pointer comes again")
            verify(Qt.colorEqual(button.border.color, "#1296db"))
            mouseMove(button, 200, 200)
            mouseMove(button, 30, 30)
            verify(filled(button))
            button.destroy()
        }

        function test_click_emits_once() {
            var button = create("qrc:/ItemQmlButton.qml", { x: 100, y: 100, txt: "重启" })
            clickSpy.clear()
            clickSpy.target = button
            mouseClick(button)
            compare(clickSpy.count, 1)
            mouseClick(button)
            compare(clickSpy.count, 2)
            button.destroy()
        }
    }
}
