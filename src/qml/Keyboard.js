.pragma library

// The keys every page shares.

// Enter, the keypad's Enter and Space press the focused control.
function activates(event) {
    return event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
}

// Tab and Shift+Tab from a page that holds the focus itself (no control has
// it yet) go to its first or last control.
function enter_controls(page, event) {
    var forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
    var next = page.nextItemInFocusChain(forward)
    if (next && next !== page)
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    event.accepted = true
}
