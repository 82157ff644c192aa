#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The state of updates on several ports: waiting, identifying, refused,
// writing N %, checking, verifying, done, failed. On a terminal one line per
// port, all redrawn in place; otherwise one "PORT STATE" line per change.
// Lives in the thread that prints (the main thread).
class MultiProgressDisplay
{
public:
    MultiProgressDisplay(const QStringList &ports, bool terminal);

    // While writing: the percentage of the image acknowledged.
    void show(int index, int percent);
    // Any other state, as soon as the port reaches it.
    void show_state(int index, const QString &state);

private:
    void changed(int index);
    QString line_of(int index) const;
    void draw();

    QStringList m_ports;
    QStringList m_states;
    QVector<int> m_percent;
    QVector<bool> m_writing;  // the percentage shows, not the state
    bool m_terminal = false;
    bool m_drawn = false;
    int m_name_width = 0;
};
