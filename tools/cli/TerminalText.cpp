/*
 * Measures text in terminal columns rather than characters, and shortens or pads it to a given
 * number of them. Text that already fits is never shortened; otherwise one column goes to the
 * ellipsis, if there is any.
 */
#include "TerminalText.h"

namespace {
const QChar ellipsis(0x2026);
}  // namespace

namespace terminal_text {

int columns_of(QChar c)
{
    return c.unicode() >= 0x2E80 && c.unicode() <= 0xFFEF ? 2 : 1;
}

int width(const QString &text)
{
    int used = 0;
    for (const QChar c : text)
        used += columns_of(c);
    return used;
}

// The longest start of `text` within `columns`.
QString leading(const QString &text, int columns)
{
    QString kept;
    int used = 0;
    for (const QChar c : text) {
        if (used + columns_of(c) > columns)
            break;
        kept += c;
        used += columns_of(c);
    }
    return kept;
}

QString cut(const QString &text, int columns)
{
    if (width(text) <= columns)
        return text;
    return columns > 0 ? leading(text, columns - 1) + ellipsis : QString();
}

QString shortened_in_middle(const QString &text, int columns)
{
    if (width(text) <= columns)
        return text;
    if (columns < 3)
        return cut(text, columns);
    // The end tells more than the start (/dev/serial/by-id/ is shared).
    const QString head = leading(text, (columns - 1) / 3);
    QString tail;
    // The 1 is the ellipsis. With 10 columns and narrow text, the head takes (10 - 1) / 3 = 3 and
    // the tail the last 6 characters.
    int used = width(head) + 1;
    for (int i = text.size() - 1; i >= 0 && used + columns_of(text.at(i)) <= columns; --i) {
        tail.prepend(text.at(i));
        used += columns_of(text.at(i));
    }
    return head + ellipsis + tail;
}

QString padded(const QString &text, int columns)
{
    // Text wider than the columns comes back whole, so cut it first where the width must hold.
    return text + QString(qMax(0, columns - width(text)), QLatin1Char(' '));
}

}  // namespace terminal_text
