.pragma library

// Visual descendants of `item` in declaration order, depth first.
function descendants(item) {
    var out = []
    var kids = item.children
    for (var i = 0; i < kids.length; i++) {
        out.push(kids[i])
        out = out.concat(descendants(kids[i]))
    }
    return out
}

function findAll(item, pred) {
    return descendants(item).filter(pred)
}

function find(item, pred) {
    var all = findAll(item, pred)
    return all.length > 0 ? all[0] : null
}

// The Text item showing exactly `txt`.
function textItem(item, txt) {
    return find(item, function (o) {
        return o.hasOwnProperty("horizontalAlignment") && o.hasOwnProperty("fontSizeMode") && o.text === txt
    })
}

// The accent button (a framed Rectangle) whose inner text reads `txt`.
function buttonWithText(item, txt) {
    var t = textItem(item, txt)
    return t ? t.parent : null
}

// The return icon of a function page.
function returnIcon(item) {
    return find(item, function (o) {
        return o.hasOwnProperty("source") && String(o.source).indexOf("return.png") >= 0
    })
}

// The ItemInput rows, in declaration order.
function inputRows(item) {
    return findAll(item, function (o) {
        return typeof o.set_txt === "function" && typeof o.clean_txt === "function"
    })
}

// The ItemQmlText rows, in declaration order.
function textRows(item) {
    return findAll(item, function (o) {
        return o.hasOwnProperty("txtcol") && o.hasOwnProperty("title")
    })
}
