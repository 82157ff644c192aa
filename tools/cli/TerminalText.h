#pragma once

#include <QChar>
#include <QString>

// Fitting text to a terminal's columns: a CJK character takes two, every
// other one; what does not fit is shortened with "…" rather than wrapped,
// since a wrapped line breaks a display redrawn in place.
namespace terminal_text {

int columns_of(QChar c);
int width(const QString &text);
// `text` cut at the end to at most `columns`.
QString cut(const QString &text, int columns);
// `text` with its middle left out to fit `columns`: both ends of a long
// port name (/dev/serial/by-id/usb-…-if00-port0) tell which it is.
QString shortened_in_middle(const QString &text, int columns);
// `text` padded with blanks to `columns`.
QString padded(const QString &text, int columns);

}  // namespace terminal_text
