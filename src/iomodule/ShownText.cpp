#include "iomodule/ShownText.h"

namespace {

bool is_hidden_or_reordering(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

}  // namespace

QString ShownText::of(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (is_hidden_or_reordering(c))
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}
