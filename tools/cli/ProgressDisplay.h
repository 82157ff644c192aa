#pragma once

#include <QString>

// Shows the progress of an update: a bar redrawn in place on a terminal,
// one plain line per new value otherwise (logs, pipes).
class ProgressDisplay
{
public:
    explicit ProgressDisplay(bool terminal);

    void show(int percent);
    // Ends the bar's line so later output starts on a fresh one.
    void finish();

    static QString bar(int percent, int width = 40);

private:
    bool m_terminal = false;
    int m_last = -1;
    bool m_bar_open = false;
};
