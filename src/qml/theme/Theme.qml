pragma Singleton
import QtQuick 2.0

// The look every page shares: the accent colour of frames, buttons and
// labels, the font family of the texts, and the text sizes the pages use.
QtObject {
    readonly property color accent: "#1296db"
    readonly property string font_family: "微软雅黑"
    // Buttons, page headings and value rows.
    readonly property int text_large: 24
    // Status lines and menu captions.
    readonly property int text_medium: 18
}
