#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The state of updates on several ports: waiting, identifying, refused,
// writing N %, checking, verifying, done, failed, and the attempt after the
// first. On a terminal that can move its cursor one line per port, all
// redrawn in place; otherwise one "PORT STATE" line per change. On any
// terminal each line is cut to its width (a long port name shortened in the
// middle), since a wrapped line would break the redraw; a file or a pipe
// gets the lines whole.
// Lives in the thread that prints (the main thread).
class MultiProgressDisplay
{
public:
    MultiProgressDisplay(const QStringList &ports, bool terminal);

    // While writing: the percentage of the image acknowledged.
    void show(int index, int percent);
    // Any other state, as soon as the port reaches it.
    void show_state(int index, const QString &state);
    // A new attempt: named on the port's line until it ends.
    void show_attempt(int index, int attempt, int attempts);

private:
    void changed(int index);
    QString line_of(int index) const;
    int bar_width() const;
    void draw();

    QStringList m_ports;
    QStringList m_states;
    QVector<int> m_percent;
    QVector<bool> m_writing;  // the percentage shows, not the state
    QStringList m_attempts;  // " (attempt N of M)" once a second one began
    bool m_terminal = false;  // redrawn in place
    int m_columns = 0;        // of the terminal the lines fit; 0: no terminal, lines whole
    bool m_drawn = false;
    int m_name_width = 0;
};
