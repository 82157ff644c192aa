/*
 * Shows the progress of several updates, one line per port. The show functions store a port's new
 * percentage, state or attempt and call changed(), which redraws the whole block on a terminal
 * that can do so and otherwise prints that port's line. line_of() builds the text for both from
 * the stored values.
 */
#include "MultiProgressDisplay.h"

#include "CliOutput.h"
#include "PortUpdate.h"
#include "ProgressDisplay.h"
#include "TerminalText.h"

namespace {
// A name column takes at most this share of the line; the state the rest.
constexpr int name_share_percent = 40;
}  // namespace

MultiProgressDisplay::MultiProgressDisplay(const QStringList &ports, bool terminal)
    : m_ports(ports)
    , m_percent(ports.size(), -1)
    , m_writing(ports.size(), false)
    , m_terminal(terminal)
    , m_columns(cli_output::progress_columns())
{
    for (int i = 0; i < ports.size(); ++i) {
        m_states << PortUpdate::state_word(PortUpdate::PortState::waiting);
        m_attempts << QString();
        // Measured on the cleaned text, since that is what line_of() prints.
        m_name_width = qMax(m_name_width, terminal_text::width(cli_output::module_text(ports.at(i))));
    }
    // On 80 columns a name gets at most 32.
    if (m_columns > 0)
        m_name_width = qMin(m_name_width, m_columns * name_share_percent / 100);
}

void MultiProgressDisplay::show_attempt(int index, int attempt, int attempts)
{
    if (index < 0 || index >= m_attempts.size())
        return;
    m_attempts[index] = QStringLiteral(" (attempt %1 of %2)").arg(attempt).arg(attempts);
    changed(index);
}

void MultiProgressDisplay::show(int index, int percent)
{
    // An equal percentage is dropped only while writing shows; after another state it has to
    // replace that state on the line.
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
    // The percentage starts at -1, which must not reach the bar.
    const int percent = qMax(0, m_percent.at(index));
    const QString writing = m_terminal ? ProgressDisplay::bar(percent, bar_width())
                                       : QStringLiteral("%1 %2%")
                                             .arg(PortUpdate::state_word(PortUpdate::PortState::writing))
                                             .arg(percent);
    const QString shown = (m_writing.at(index) ? writing : m_states.at(index)) + m_attempts.at(index);
    // A failure's text can hold what the module said.
    const QString port = cli_output::module_text(m_ports.at(index));
    if (m_columns <= 0)
        return port + "  " + cli_output::module_text(shown);
    const QString name = terminal_text::shortened_in_middle(port, m_name_width);
    const QString line = (m_terminal ? terminal_text::padded(name, m_name_width) : name) + "  " +
                         cli_output::module_text(shown);
    // The last column stays free: a line that fills it wraps on some terminals.
    return terminal_text::cut(line, m_columns - 1);
}

int MultiProgressDisplay::bar_width() const
{
    // "[" bar "] 100%" and the attempt after it, beside the name.
    const int room = m_columns - 1 - m_name_width - 2 - 7 - 20;
    // With 80 columns and a name width of 12, 79 - 12 - 2 - 7 - 20 leaves a bar of 38. On 40
    // columns with a name of 16 the room is -6, so the bar takes 10 and line_of() cuts the line.
    return qBound(10, room, 40);
}

void MultiProgressDisplay::draw()
{
    QString text;
    // Back to the first line, then every line rewritten whole.
    if (m_drawn)
        text += QStringLiteral("\033[%1A").arg(m_ports.size());
    // The erase after the text removes what a longer earlier line left behind.
    for (int i = 0; i < m_ports.size(); ++i)
        text += '\r' + line_of(i) + QStringLiteral("\033[K\n");
    cli_output::write_progress(text.toUtf8());
    m_drawn = true;
}
