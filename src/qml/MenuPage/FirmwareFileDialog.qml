import QtQuick.Dialogs 1.3

// The update page's file dialog, in a document of its own: the page makes it
// at the first click on its open button, since without a platform dialog the
// dialog module builds a whole window of controls for it. The page sets the
// title, the filter and the folder.
FileDialog {
}
