#pragma once

#include <QString>

// A text that came from a module (its model name), as the window shows it.
// Control and format characters, among them the bidirectional overrides and
// isolates, would reorder or hide what follows them on the screen: each is
// written out as \uXXXX instead, so the screen shows what the module sent, in
// the order it sent it.
class ShownText
{
public:
    static QString of(const QString &text);
};
