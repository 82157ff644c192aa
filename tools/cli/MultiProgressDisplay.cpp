#include "MultiProgressDisplay.h"

#include "CliOutput.h"
#include "ProgressDisplay.h"

#include <cstdio>

MultiProgressDisplay::MultiProgressDisplay(const QStringList &ports, bool terminal)
    : m_ports(ports)
    , m_percent(ports.size(), -1)
    , m_terminal(terminal)
{
    for (const QString &port : ports)
        m_name_width = qMax(m_name_width, port.size());
}

void MultiProgressDisplay::show(int index, int percent)
{
    if (index < 0 || index >= m_percent.size() || m_percent[index] == percent)
        return;
    m_percent[index] = percent;
    if (!m_terminal) {
        cli_output::print(QStringLiteral("%1 progress %2%").arg(m_ports.at(index)).arg(percent));
        return;
    }
    draw();
}

void MultiProgressDisplay::draw()
{
    QString text;
    // Back to the first bar line, then every line rewritten whole.
    if (m_drawn)
        text += QStringLiteral("\033[%1A").arg(m_ports.size());
    for (int i = 0; i < m_ports.size(); ++i) {
        text += '\r' + m_ports.at(i).leftJustified(m_name_width) + "  ";
        text += m_percent[i] < 0 ? QStringLiteral("waiting") : ProgressDisplay::bar(m_percent[i]);
        text += QStringLiteral("\033[K\n");
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    m_drawn = true;
}
