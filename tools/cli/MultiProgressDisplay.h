#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The progress of updates on several ports: on a terminal one bar line per
// port, all redrawn in place; otherwise one "PORT progress N%" line per new
// value. Lives in the thread that prints (the main thread).
class MultiProgressDisplay
{
public:
    MultiProgressDisplay(const QStringList &ports, bool terminal);

    void show(int index, int percent);

private:
    void draw();

    QStringList m_ports;
    QVector<int> m_percent;
    bool m_terminal = false;
    bool m_drawn = false;
    int m_name_width = 0;
};
