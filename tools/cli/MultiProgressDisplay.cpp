#include "MultiProgressDisplay.h"

#include "CliOutput.h"
#include "PortUpdate.h"
#include "ProgressDisplay.h"

MultiProgressDisplay::MultiProgressDisplay(const QStringList &ports, bool terminal)
    : m_ports(ports)
    , m_percent(ports.size(), -1)
    , m_writing(ports.size(), false)
    , m_terminal(terminal)
{
    for (int i = 0; i < ports.size(); ++i) {
        m_states << PortUpdate::state_word(PortUpdate::PortState::waiting);
        m_name_width = qMax(m_name_width, ports.at(i).size());
    }
}

void MultiProgressDisplay::show(int index, int percent)
{
    if (index < 0 || index >= m_percent.size() || (m_writing[index] && m_percent[index] == percent))
        return;
    m_percent[index] = percent;
    m_writing[index] = true;
    changed(index);
}

void MultiProgressDisplay::show_state(int index, const QString &state)
{
    if (index < 0 || index >= m_states.size() || (!m_writing[index] && m_states[index] == state))
        return;
    m_states[index] = state;
    m_writing[index] = false;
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
    const int percent = qMax(0, m_percent.at(index));
    const QString writing = m_terminal ? ProgressDisplay::bar(percent)
                                       : QStringLiteral("%1 %2%")
                                             .arg(PortUpdate::state_word(PortUpdate::PortState::writing))
                                             .arg(percent);
    const QString shown = m_writing.at(index) ? writing : m_states.at(index);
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
