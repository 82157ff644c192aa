import QtQuick 2.12
import QtQuick.Dialogs 1.3

// The update page's file dialog, in a document of its own: the page makes it
// at the first click on its open button, since without a platform dialog the
// dialog module builds a whole window of controls for it. The page sets the
// title, the filter and the folder.
FileDialog {
    id: dialog

    // Wide enough for image names of 40 characters beside their size and
    // date. The dialog keeps the size the user gives it in its settings;
    // a size kept from before that is smaller is raised to this one.
    readonly property int least_width: 720
    readonly property int least_height: 460
    width: least_width
    height: least_height

    // Opens centred on `window` (the program's window).
    function open_over(window) {
        dialog.width = Math.max(dialog.width, least_width)
        dialog.height = Math.max(dialog.height, least_height)
        if (window) {
            dialog.x = window.x + Math.round((window.width - dialog.width) / 2)
            dialog.y = window.y + Math.round((window.height - dialog.height) / 2)
        }
        dialog.open()
        // Qt moves the dialog's content inside its own window by the same
        // offset as the window: put it back at the window's corner.
        if (dialog.contentItem) {
            dialog.contentItem.x = 0
            dialog.contentItem.y = 0
        }
        tidy_columns()
        take_focus()
    }

    // The dialog's own window takes the keyboard at once, with the list of
    // files focused (without a window manager nothing else would give it).
    function take_focus() {
        var own_window = dialog.contentItem ? dialog.contentItem.Window.window : null
        if (own_window)
            own_window.requestActivate()
        if (dialog.file_table !== null)
            dialog.file_table.forceActiveFocus()
    }

    // Without a platform dialog, Qt builds the dialog from a table whose
    // date columns read "Invalid Date" for an entry whose time cannot be
    // read, and whose name column is sized to the first rows it saw. When
    // that table is found: the name column gets room for long names, the
    // modification time is shown only where it is known, the access time
    // not at all. Where it is not found the dialog stays as Qt made it.
    function tidy_columns() {
        var table = find_table(dialog.contentItem)
        dialog.file_table = table
        if (table === null)
            return
        if (table.needsWidthAdjustment !== undefined)
            table.needsWidthAdjustment = false
        for (var i = 0; i < table.columnCount; i++) {
            var column = table.getColumn(i)
            if (column.role === "fileName")
                column.width = 300
            else if (column.role === "fileSize")
                column.width = 80
            else if (column.role === "fileSuffix") {
                column.delegate = type_cell
                column.width = 90
            } else if (column.role !== "fileModified" && column.role !== "fileAccessed")
                column.width = 60
            else if (column.role === "fileAccessed")
                column.visible = false
            else if (column.role === "fileModified") {
                column.delegate = date_cell
                column.width = 150
            }
        }
    }

    // Qt's table of files, once found; null where the dialog has none.
    property var file_table: null

    function find_table(item) {
        if (!item)
            return null
        if (typeof item.getColumn === "function" && item.columnCount !== undefined)
            return item
        for (var i = 0; i < item.children.length; i++) {
            var found = find_table(item.children[i])
            if (found !== null)
                return found
        }
        return null
    }

    // The type in the window's language: Qt's own cell says "folder" and the
    // bare suffix in every language.
    property Component type_cell: Component {
        Text {
            objectName: "type_cell"
            text: {
                var model = dialog.file_table !== null && styleData.row >= 0 ? dialog.file_table.model : null
                if (model && model.get(styleData.row, "fileIsDir"))
                    return qsTr("文件夹")
                var suffix = String(styleData.value || "")
                return suffix.length > 0 ? qsTr("%1文件").arg(suffix.toUpperCase()) : qsTr("文件")
            }
            color: styleData.textColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            leftPadding: 4
        }
    }

    property Component date_cell: Component {
        Text {
            objectName: "date_cell"
            text: {
                var time = styleData.value
                return time instanceof Date && !isNaN(time.getTime()) ? Qt.formatDateTime(time, "yyyy-MM-dd hh:mm") : ""
            }
            color: styleData.textColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            leftPadding: 4
        }
    }
}
