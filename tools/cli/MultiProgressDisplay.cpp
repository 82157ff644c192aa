/*
 * Keeps a state and a percentage for each port and prints only when one of them visibly changes.
 * Both ways of reporting end in the same step, which redraws the whole block on a terminal and
 * otherwise prints the changed port's line.
 */
#include "MultiProgressDisplay.h"

#include "CliOutput.h"
#include "ProgressDisplay.h"

MultiProgressDisplay::MultiProgressDisplay(const QStringList &ports, bool terminal)
    : m_ports(ports)
    , m_percent(ports.size(), -1)
    , m_terminal(terminal)
{
    for (int i = 0; i < ports.size(); ++i) {
        m_states << QStringLiteral("waiting");
        m_name_width = qMax(m_name_width, ports.at(i).size());
    }
}

void MultiProgressDisplay::show(int index, int percent)
{
    // A port in state "writing" with no percentage yet (-1) is already shown as 0, so a first
    // report of 0 changes nothing and is skipped.
    if (index < 0 || index >= m_percent.size() ||
        (m_states[index] == QLatin1String("writing") && qMax(0, m_percent[index]) == percent))
        return;
    m_percent[index] = percent;
    m_states[index] = QStringLiteral("writing");
    changed(index);
}

void MultiProgressDisplay::show_state(int index, const QString &state)
{
    if (index < 0 || index >= m_states.size() || m_states[index] == state)
        return;
    m_states[index] = state;
    changed(index);
}

void MultiProgressDisplay::changed(int index)
{
    if (m_terminal)
        draw();
    else
        cli_output::print(line_of(index));
}

QString MultiProgressDisplay::line_of(int index) const
{
    // On a terminal the names are padded to the longest: beside COM12, COM3 gets one extra space
    // before the two that separate the columns.
    const QString &state = m_states.at(index);
    const QString shown = state == QLatin1String("writing")
                              ? (m_terminal ? ProgressDisplay::bar(qMax(0, m_percent.at(index)))
                                            : QStringLiteral("writing %1%").arg(qMax(0, m_percent.at(index))))
                              : state;
    // A failure's text can hold what the module said.
    return m_ports.at(index).leftJustified(m_terminal ? m_name_width : 0) + "  " + cli_output::module_text(shown);
}

void MultiProgressDisplay::draw()
{
    QString text;
    // Back to the first line, then every line rewritten whole.
    if (m_drawn)
        text += QStringLiteral("\033[%1A").arg(m_ports.size());
    for (int i = 0; i < m_ports.size(); ++i)
        text += '\r' + line_of(i) + QStringLiteral("\033[K\n");
    cli_output::write_progress(text.toUtf8());
    m_drawn = true;
}
