import QtQuick 2.12
import QtQuick.Window 2.2
import QtTest 1.12
import "helpers.js" as H

// The three questions (closing during an update, factory restore,
// disconnect), each over the page it is asked on: drawn above it with the
// page dimmed, holding the keyboard until answered, and giving the focus
// back to the control that opened it.
TestCase {
    id: test_case
    name: "Questions"
    width: 800
    height: 600
    when: windowShown

    property var stage: null
    property var window_item: null
    property var page: null
    property var question: null

    Component {
        id: stage_component
        Item { width: 800; height: 600 }
    }

    SignalSpy { id: return_spy; signalName: "page_return" }
    SignalSpy { id: answer_spy }

    function make(document, parent) {
        var component = Qt.createComponent(document)
        compare(component.status, Component.Ready, component.errorString())
        var object = component.createObject(parent)
        verify(object !== null)
        return object
    }

    function named(item, name) {
        var found = H.find(item, function (o) { return o.objectName === name })
        verify(found !== null, "no " + name)
        return found
    }

    function focused() {
        return test_case.Window.activeFocusItem
    }

    function inside(item, ancestor) {
        for (var at = item; at; at = at.parent) {
            if (at === ancestor)
                return true
        }
        return false
    }

    // The window as the program has it, with the update page made over it
    // (as the main menu makes it) and an update running: the close question.
    function close_over_update_page() {
        window_item = make("qrc:/main.qml", stage)
        page = make("qrc:/MenuPage/PageDevUpdate.qml", window_item)
        page.bin_name = "user.bin"
        page.disable_select()
        page.set_update_info("升级中：67%")
        return_spy.target = page
        question = named(window_item, "ui_closeconfirm")
        var opener = focused()
        question.open()
        return opener
    }

    // The parameter page, its restore button reached by Tab and pressed.
    function restore_over_parameter_page() {
        page = make("qrc:/MenuPage/PageParamConfig.qml", stage)
        page.module_model = "PX30-RTU-MT"
        page.paramlist = ["192.168.1.99", "0", "255.255.255.0", "100", "192.168.1.1", "200", "3000", "300"]
        return_spy.target = page
        var restore = named(page, "ui_restore")
        restore.forceActiveFocus()
        keyClick(Qt.Key_Space)
        question = named(page, "ui_restore_question")
        return restore
    }

    // The main menu, asked by Escape whether to disconnect.
    function disconnect_over_main_menu() {
        page = make("qrc:/PageMainMenu.qml", stage)
        page.show_main_menu()
        tryVerify(function () { return page.activeFocus }, 2000)
        keyClick(Qt.Key_Tab)
        var opener = focused()
        keyClick(Qt.Key_Escape)
        question = named(page, "ui_disconnect_question")
        return opener
    }

    function init() {
        stage = stage_component.createObject(test_case.parent)
        test_case.Window.window.requestActivate()
        return_spy.clear()
        answer_spy.clear()
    }

    function cleanup() {
        if (page)
            page.destroy()
        if (window_item)
            window_item.destroy()
        stage.destroy()
        stage = window_item = page = question = null
    }

    function test_question_keeps_the_keyboard_data() {
        return [
            { tag: "close during an update", open: close_over_update_page },
            { tag: "factory restore", open: restore_over_parameter_page },
            { tag: "disconnect", open: disconnect_over_main_menu },
        ]
    }

    // Tab and Shift+Tab go round the two buttons; typed keys reach nothing
    // behind; Escape cancels and gives the focus back to the opener.
    function test_question_keeps_the_keyboard(data) {
        var opener = data.open()
        verify(question.visible)
        verify(inside(focused(), question), "the question takes the focus")
        var yes = named(question, "ui_confirm_yes")
        var no = named(question, "ui_confirm_no")
        var expected = [no, yes, no, yes, no]
        for (var i = 0; i < expected.length; i++) {
            keyClick(Qt.Key_Tab)
            compare(focused(), expected[i], "Tab " + (i + 1))
        }
        for (var j = 0; j < 4; j++) {
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(focused() === yes || focused() === no, "Shift+Tab " + (j + 1) + " stays in the question")
        }
        keyClick(Qt.Key_5)
        keyClick(Qt.Key_5)
        if (data.tag === "factory restore")
            compare(page.paramlist[0], "192.168.1.99", "the field behind is not edited")
        verify(question.visible)

        answer_spy.target = question
        answer_spy.signalName = "rejected"
        keyClick(Qt.Key_Escape)
        verify(!question.visible)
        compare(answer_spy.count, 1)
        compare(return_spy.count, 0, "Escape closed the question, not the page")
        compare(focused(), opener, "the focus is back on the control that opened the question")
    }

    // The update page's status line and its update button lie under the close
    // question's box: a click there reaches the question, which is drawn
    // over them (a click goes to what is drawn on top), and the page around
    // the box is dimmed.
    function test_close_question_drawn_over_the_update_page() {
        close_over_update_page()
        page.enable_select()  // a button that would take the click
        var box = named(question, "ui_confirm_box")
        var box_area = box.mapToItem(window_item, 0, 0, box.width, box.height)
        function under_box(item) {
            var centre = item.mapToItem(window_item, item.width / 2, item.height / 2)
            return centre.x > box_area.x && centre.x < box_area.x + box_area.width
                && centre.y > box_area.y && centre.y < box_area.y + box_area.height
        }
        verify(under_box(H.textItem(page, "升级中：67%")), "the status line lies under the box")
        var update_button = named(page, "ui_update_start")
        verify(under_box(update_button), "the update button lies under the box")
        answer_spy.target = update_button
        answer_spy.signalName = "buttonClick"
        mouseClick(update_button)
        compare(answer_spy.count, 0, "the update button is under the question")
        mouseClick(named(page, "ui_return"))
        compare(return_spy.count, 0, "the return icon takes no click")
        verify(question.visible)
        var dim = named(question, "ui_confirm_dim")
        verify(dim.visible && dim.color.a >= 0.5, "the page is dimmed")
    }
}
