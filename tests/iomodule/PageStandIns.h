/*
 * Holds QML sources as byte arrays and turns them into live objects, so that the module logic can
 * be driven without the program's own documents. create() compiles a source with the caller's
 * engine; the logic then finds names, properties and signals on the object as it would on a real
 * page. The QML functions append one text per call, arguments after a colon, and calls() reads
 * that list back in call order. Nothing empties a list, so a later check on the same page has to
 * skip the entries already there.
 */
#pragma once

// Minimal QML stand-ins for the window, the main menu and the function pages:
// they carry the object names, properties, functions and signals the module
// logic uses and record every function call in `calls`.

#include <QByteArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopedPointer>
#include <QStringList>
#include <QVariant>

namespace stand_in {

// The import of QtQuick.Usr supplies ItemText, so that type must be registered before create()
// compiles this source.
inline const QByteArray window = R"(
import QtQuick 2.12
import QtQuick.Usr 1.0
Item {
    objectName: "main_win"
    property string app_bin_path: ""
    property string app_bin_name: ""
    // Same name, but no text item: the module type line is the ItemText below.
    Item { objectName: "ui_moduletype"; property string txt: "" }
    Item {
        objectName: "ui_pagemainmenu"
        property var calls: []
        signal menu_funcpage_create(int type, var widget)
        function enable_func() { calls.push("enable_func") }
        function disable_func() { calls.push("disable_func") }
        function enable_calibration(en) { calls.push("enable_calibration:" + en) }
        ItemText { objectName: "ui_moduletype"; txt: "" }
    }
}
)";

inline const QByteArray update_page = R"(
import QtQuick 2.12
Item {
    property string bin_path: ""
    property string bin_name: ""
    property string bin_model: ""
    property var appinfo: ["", "", ""]
    property var bootinfo: ["", "", ""]
    property var calls: []
    signal selfDelete()
    signal firmware_select(string path)
    signal model_confirmed()
    signal model_declined()
    function set_update_info(txt) { calls.push("info:" + txt) }
    function enable_select() { calls.push("enable_select") }
    function ask_model_unknown(model) { calls.push("ask:" + model) }
}
)";

inline const QByteArray parameter_page = R"(
import QtQuick 2.12
Item {
    property var paramlist: ["", "", "", "", "", "", "", ""]
    property var calls: []
    signal selfDelete()
    signal ui_param_cfg(int type)
    signal param_cfg_timeout()
    function ui_show_param_result(txt) { calls.push("result:" + txt) }
}
)";

inline const QByteArray status_page = R"(
import QtQuick 2.12
Item {
    property var statusinfo: ["", "", "", "", "", "", "", ""]
    signal selfDelete()
    signal dev_status_refresh()
}
)";

inline const QByteArray calibration_page = R"(
import QtQuick 2.12
Item {
    property var calls: []
    signal selfDelete()
    signal start_calibration()
    function end_calibration() { calls.push("end_calibration") }
}
)";

// Creates an object of `source` with `parent` as its QObject parent.
inline QObject *create(QQmlEngine &engine, const QByteArray &source, QObject *parent = nullptr)
{
    QQmlComponent component(&engine);
    component.setData(source, QUrl());
    // Gives null when the source does not compile. Without a parent the caller owns the object;
    // setParent sets the QObject parent, which will delete it, and not the visual parent.
    QObject *object = component.create();
    if (object && parent)
        object->setParent(parent);
    return object;
}

// An object without a calls property, such as one from status_page, gives an empty list.
inline QStringList calls(const QObject *object)
{
    return object->property("calls").toStringList();
}

}  // namespace stand_in
