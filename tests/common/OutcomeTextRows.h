#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Updates that end with a code of their own against the simulated module,
// with the one text of that code in each language: the window and the
// command line must both record and show exactly these.
struct OutcomeTextRow
{
    const char *name;
    QStringList sim;  // the simulated module's options
    int code;
    QString zh;
    QString en;
    QString module_state;
};

inline QList<OutcomeTextRow> outcome_text_rows()
{
    return {
        {"0 written", {}, 0, QStringLiteral("升级成功"), QStringLiteral("Update succeeded"), "new_image"},
        {"5 boot-in unconfirmed", {"--no-confirm", "1"}, 5, QStringLiteral("进入升级模式失败"),
         QStringLiteral("Entering update mode failed"), "earlier_application"},
    };
}
