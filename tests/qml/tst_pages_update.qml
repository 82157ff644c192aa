import QtQuick 2.12
import QtQuick.Window 2.2
import QtTest 1.12
import "helpers.js" as H

Item {
    id: top
    width: 800
    height: 600

    // Stands in for the window item the main menu creates pages on.
    property url someUrl: "file:///home/u/a%20b.bin"

    TestCase {
        name: "PageDevUpdate"
        when: windowShown

        property var page: null
        property var order: []

        SignalSpy { id: selectSpy; signalName: "firmware_select" }
        SignalSpy { id: returnSpy; signalName: "page_return" }

        function init() {
            var comp = Qt.createComponent("qrc:/MenuPage/PageDevUpdate.qml")
            compare(comp.status, Component.Ready, comp.errorString())
            page = comp.createObject(top)
            verify(page !== null)
            selectSpy.clear()
            selectSpy.target = page
            returnSpy.clear()
            returnSpy.target = page
            order = []
        }

        function cleanup() {
            if (page)
                page.destroy()
            page = null
        }

        function statusLine() {
            // The status line sits right above the update button.
            var t = H.find(page, function (o) {
                return o.hasOwnProperty("horizontalAlignment") && o.color !== undefined && Qt.colorEqual(o.color, "red")
                        && o.font.pixelSize === 18
            })
            return t.text
        }

        function updateButton() { return H.buttonWithText(page, "更新") }
        function openButton() { return H.buttonWithText(page, "打开") }

        function isLocked() {
            var u = updateButton(), o = openButton()
            return !u.enabled && !o.enabled && !H.returnIcon(page).enabled
                    && Qt.colorEqual(u.color, "gray") && Qt.colorEqual(o.color, "gray")
                    && Qt.colorEqual(u.border.color, "gray") && Qt.colorEqual(o.border.color, "gray")
                    && Qt.colorEqual(H.textItem(page, "更新").color, "white")
                    && Qt.colorEqual(H.textItem(page, "打开").color, "white")
        }

        function isReady() {
            var u = updateButton(), o = openButton()
            return u.enabled && o.enabled && H.returnIcon(page).enabled
                    && Qt.colorEqual(u.color, "transparent") && Qt.colorEqual(o.color, "transparent")
                    && Qt.colorEqual(u.border.color, "#1296db") && Qt.colorEqual(o.border.color, "#1296db")
                    && Qt.colorEqual(H.textItem(page, "更新").color, "#1296db")
                    && Qt.colorEqual(H.textItem(page, "打开").color, "#1296db")
        }

        function test_local_path_data() {
            return [
                { tag: "linux path with escaped blank", url: "file:///home/u/a%20b.bin", path: "/home/u/a b.bin" },
                { tag: "linux path with blank", url: "file:///home/u/a b.bin", path: "/home/u/a b.bin" },
                { tag: "windows drive", url: "file:///C:/x/y.bin", path: "C:/x/y.bin" },
                { tag: "windows drive, lower case", url: "file:///d:/fw/io%20v2.bin", path: "d:/fw/io v2.bin" },
                { tag: "chinese name", url: "file:///home/u/%E5%9B%BA%E4%BB%B6.bin", path: "/home/u/固件.bin" },
                { tag: "percent sign in name", url: "file:///srv/fw/100%25.bin", path: "/srv/fw/100%.bin" },
                { tag: "stray percent kept", url: "file:///srv/fw/100%.bin", path: "/srv/fw/100%.bin" },
                { tag: "root directory file", url: "file:///a.bin", path: "/a.bin" },
                { tag: "network path unchanged", url: "file://server/share/x.bin", path: "file://server/share/x.bin" },
                { tag: "no scheme unchanged", url: "//server/share/x.bin", path: "//server/share/x.bin" },
            ]
        }

        function test_local_path(data) {
            compare(page.local_path(data.url), data.path)
        }

        function test_local_path_of_url_value() {
            compare(page.local_path(top.someUrl), "/home/u/a b.bin")
        }

        function test_file_chosen_data() {
            return [
                { tag: "linux", url: "file:///home/u/fw%20dir/io.bin", path: "/home/u/fw dir/io.bin", name: "io.bin" },
                { tag: "windows", url: "file:///C:/fw/io.bin", path: "C:/fw/io.bin", name: "io.bin" },
                { tag: "escaped name", url: "file:///C:/fw/new%20io.bin", path: "C:/fw/new io.bin", name: "new io.bin" },
            ]
        }

        function test_file_chosen(data) {
            page.file_chosen(data.url)
            compare(page.bin_path, data.path)
            compare(page.bin_name, data.name)
            verify(H.textItem(page, "固件：" + data.name) !== null, "file name line")
        }

        // A new choice clears the reminder and any earlier result: no stale
        // "success" stands beside the new file name.
        function test_new_choice_clears_status_line_data() {
            return [
                { tag: "reminder", before: "固件未选择" },
                { tag: "earlier success", before: "success" },
                { tag: "earlier refusal", before: "当前固件不匹配!" }
            ]
        }

        function test_new_choice_clears_status_line(data) {
            page.set_update_info(data.before)
            page.bin_model = "PX30-8TC"
            page.file_chosen("file:///C:/fw/next.bin")
            compare(statusLine(), "")
            compare(page.bin_model, "")
            verify(H.textItem(page, "固件：next.bin") !== null, "file name line")
        }

        function test_image_model_beside_file_name() {
            page.file_chosen("file:///C:/fw/fix.bin")
            page.bin_model = "PX30-RTU-MT"
            verify(H.textItem(page, "固件：fix.bin（型号：PX30-RTU-MT）") !== null)
        }

        function test_dialog_folder_data() {
            return [
                { tag: "nothing chosen", path: "", url: "file:///" },
                { tag: "linux", path: "/home/u/a.bin", url: "file:///home/u/a.bin" },
                { tag: "windows", path: "C:/fw/io.bin", url: "file:///C:/fw/io.bin" },
                { tag: "network url", path: "file://server/share/x.bin", url: "file://server/share/x.bin" },
                { tag: "unc path", path: "//server/share/x.bin", url: "file://server/share/x.bin" },
            ]
        }

        function test_dialog_folder(data) {
            compare(page.path_url(data.path), data.url)
            // A path made from a dialog URL leads back to the same URL.
            if (data.path.length > 0)
                compare(page.path_url(page.local_path(data.url)), data.url)
        }

        // The dialog is made at the first click on the open button, opens in
        // the folder of the file chosen last, and is made only once.
        function test_file_dialog() {
            compare(page.filePath, null)
            page.bin_path = "/home/u/a.bin"
            click(openButton())
            var dialog = page.filePath
            verify(dialog !== null)
            tryVerify(function () { return dialog.visible })
            compare(dialog.title, "选择升级文件")
            compare(dialog.nameFilters, ["BIN文件(*.bin)"])
            compare(String(dialog.folder), "file:///home/u/a.bin")
            // Room for long image names, centred on the program's window.
            verify(dialog.width >= 640 && dialog.height >= 420, dialog.width + "x" + dialog.height)
            var window = page.Window.window
            compare(dialog.x, window.x + Math.round((window.width - dialog.width) / 2))
            compare(dialog.y, window.y + Math.round((window.height - dialog.height) / 2))
            dialog.close()
            page.bin_path = "/srv/fw/io.bin"
            compare(String(dialog.folder), "file:///srv/fw/io.bin")
            click(openButton())
            compare(page.filePath, dialog)
            tryVerify(function () { return dialog.visible })
            dialog.close()
        }

        function test_no_file_name_line_without_file() {
            compare(page.bin_name, "")
            verify(H.textItem(page, "固件：") === null)
        }

        // A user's click: the pointer comes onto the item first.
        function click(item) {
            mouseMove(item, item.width / 2, item.height / 2)
            mouseClick(item)
        }

        // Takes the pointer off the buttons so that their hover look ends.
        function moveAway() {
            mouseMove(page, 400, 20)
        }

        function test_update_without_file() {
            click(updateButton())
            moveAway()
            compare(statusLine(), "固件未选择")
            compare(selectSpy.count, 0)
            verify(isReady())
        }

        function test_update_locks_page_and_emits_path() {
            page.bin_path = "/home/u/io.bin"
            page.bin_name = "io.bin"
            click(updateButton())
            compare(statusLine(), "更新准备中....")
            compare(selectSpy.count, 1)
            compare(selectSpy.signalArguments[0][0], "/home/u/io.bin")
            verify(isLocked())

            // While locked nothing reacts: no second request, no return, no hover.
            mouseMove(updateButton(), 30, 30)
            verify(isLocked())
            click(updateButton())
            click(H.returnIcon(page))
            compare(selectSpy.count, 1)
            compare(returnSpy.count, 0)
        }

        function test_update_info_data() {
            return [
                { tag: "progress", txt: "升级中：57%", unlocks: false },
                { tag: "error text", txt: "当前固件不匹配!", unlocks: false },
                { tag: "almost success", txt: "success ", unlocks: false },
                { tag: "success", txt: "success", unlocks: true },
            ]
        }

        function test_update_info(data) {
            page.bin_path = "C:/fw/io.bin"
            click(updateButton())
            verify(isLocked())
            moveAway()
            page.set_update_info(data.txt)
            compare(statusLine(), data.txt)
            compare(isReady(), data.unlocks)
            compare(isLocked(), !data.unlocks)
        }

        // A status too wide for its line goes on at clause boundaries, else
        // between words: no word or number is cut, and the clause named
        // stands on a line of its own.
        function test_status_breaks_at_clauses_data() {
            return [
                { tag: "fits", txt: "升级中：0%（第2次，共3次）", clause: "升级中：0%（第2次，共3次）" },
                { tag: "attempt on its own line", txt: "模块正在校验并写入固件...（第2次，共3次）",
                  clause: "（第2次，共3次）" },
                { tag: "english attempt", txt: "The module is checking and committing the image... (attempt 2 of 3)",
                  clause: "(attempt 2 of 3)" },
                { tag: "error and state", txt: "结束升级失败\n模块停留在引导程序中，请重新升级",
                  clause: "模块停留在引导程序中，请重新升级" },
            ]
        }

        function test_status_breaks_at_clauses(data) {
            page.set_update_info(data.txt)
            var lines = statusLine().split("\n")
            verify(lines.indexOf(data.clause) >= 0, JSON.stringify(lines))
            compare(lines.join(" ").replace(/ /g, ""), data.txt.replace(/[ \n]/g, ""))
            var words = data.txt.split(/[ \n]/)
            for (var i = 0; i < lines.length; i++) {
                var parts = lines[i].split(" ")
                for (var j = 0; j < parts.length; j++)
                    verify(/[\u4e00-\u9fff]/.test(parts[j]) || words.indexOf(parts[j]) >= 0, "cut word " + parts[j])
            }
        }

        // While an update runs a status that stays says that the module is
        // waited for, from the first attempt on; news takes it away.
        function test_waiting_for_the_module_said() {
            var notice = H.find(page, function (o) { return o.objectName === "ui_update_wait" })
            verify(notice !== null)
            page.wait_step_ms = 20
            page.bin_path = "C:/fw/io.bin"
            click(updateButton())
            page.set_update_info("升级中：0%")
            tryVerify(function () { return notice.visible }, 2000, "no waiting notice")
            verify(notice.text.indexOf("等待模块应答") === 0, notice.text)
            compare(statusLine(), "升级中：0%")
            page.set_update_info("升级中：1%")
            verify(!notice.visible)
            tryVerify(function () { return notice.visible }, 2000, "no waiting notice after news")
            page.enable_select()
            verify(!notice.visible)
        }

        function test_error_after_success_keeps_ready() {
            // The application reports a failed run as "success" then the error.
            page.bin_path = "C:/fw/io.bin"
            click(updateButton())
            moveAway()
            page.set_update_info("success")
            page.set_update_info("进入升级模式失败")
            compare(statusLine(), "进入升级模式失败")
            verify(isReady())
            compare(page.bin_path, "C:/fw/io.bin")
        }

        function test_enable_select_unlocks() {
            page.bin_path = "C:/fw/io.bin"
            click(updateButton())
            page.enable_select()
            verify(isReady())
            moveAway()
            mouseMove(updateButton(), 30, 30)
            verify(Qt.colorEqual(updateButton().color, "#1296db"))
            moveAway()
            verify(Qt.colorEqual(updateButton().color, "transparent"))
        }

        function test_versions_shown() {
            page.appinfo = ["APP.PX30", "V1.0.0", "2026-01-01"]
            page.bootinfo = ["KWQ.BOOT", "V0.9", "2025-06-01"]
            verify(H.textItem(page, "APP.PX30") !== null)
            verify(H.textItem(page, "KWQ.BOOT") !== null)
            verify(H.textItem(page, "V1.0.0") === null, "only element 0 is shown")
        }

        function test_return_emits_then_destroys() {
            var p = page
            p.page_return.connect(function () { order.push("page_return") })
            p.selfDelete.connect(function () { order.push("selfDelete") })
            click(H.returnIcon(p))
            compare(order, ["page_return", "selfDelete"])
            tryVerify(function () { return page === null }, 1000, "page destroyed")
        }
    }
}
