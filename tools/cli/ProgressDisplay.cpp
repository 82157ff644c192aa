/*
 * Prints each new percentage once, and remembers whether a bar is open so that finish() ends a
 * line only if one was drawn.
 */
#include "ProgressDisplay.h"

#include "CliOutput.h"

#include <QByteArray>

ProgressDisplay::ProgressDisplay(bool terminal)
    : m_terminal(terminal)
{
}

QString ProgressDisplay::bar(int percent, int width)
{
    // 50 at width 40 gives 20 '#' and 20 '.'; the three-column number keeps the length constant,
    // so a redraw covers the old bar.
    const int clamped = qBound(0, percent, 100);
    const int filled = clamped * width / 100;
    return QStringLiteral("[%1%2] %3%").arg(QString(filled, '#'), QString(width - filled, '.')).arg(clamped, 3);
}

void ProgressDisplay::show(int percent)
{
    if (percent == m_last)
        return;
    m_last = percent;
    if (!m_terminal) {
        cli_output::print(QStringLiteral("progress %1%").arg(percent));
        return;
    }
    cli_output::write_progress('\r' + bar(percent).toUtf8());
    m_bar_open = true;
}

void ProgressDisplay::finish()
{
    if (!m_bar_open)
        return;
    cli_output::write_progress("\n");
    m_bar_open = false;
}
