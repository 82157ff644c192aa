#pragma once

#include "iomodule/ServiceLog.h"

#include <QByteArray>

// An analog module's calibration, one command a tick: the start command
// three times, then a poll on every tick until an answer reports the end.
class CalibrationFlow
{
public:
    static constexpr int start_repeats = 3;

    // From the first start command again, also in the middle of a run.
    void start();
    // The command of this tick.
    QByteArray tick();
    // True when `answer` ends the calibration; the flow is then idle, so a
    // late answer cannot end a calibration started again. Answers to the
    // start commands end nothing.
    bool take_answer(const QByteArray &answer);
    bool polling() const { return m_polling; }

    // The service log's record of a calibration that ended.
    static ServiceLogEntry ended_entry();

private:
    int m_starts_sent = 0;
    bool m_polling = false;
};
