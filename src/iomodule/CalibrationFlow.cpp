/*
 * Steps a calibration with two fields: tick() counts the start commands and then switches to
 * polling, and take_answer() accepts an end only while polling.
 */
#include "iomodule/CalibrationFlow.h"

#include "iomodule/CalibrationCommand.h"

#include <QCoreApplication>

void CalibrationFlow::start()
{
    m_starts_sent = 0;
    m_polling = false;
}

QByteArray CalibrationFlow::tick()
{
    if (!m_polling && m_starts_sent < start_repeats) {
        ++m_starts_sent;
        return CalibrationCommand::start();
    }
    m_polling = true;
    return CalibrationCommand::poll();
}

bool CalibrationFlow::take_answer(const QByteArray &answer)
{
    if (!m_polling || !CalibrationCommand::is_end(answer))
        return false;
    // The reset makes a further tick() send a start command again, so ticking has to stop once
    // this returns true.
    m_starts_sent = 0;
    m_polling = false;
    return true;
}

ServiceLogEntry CalibrationFlow::ended_entry()
{
    ServiceLogEntry entry;
    entry.action = QStringLiteral("calibrate");
    entry.result = 0;
    entry.result_text = QCoreApplication::translate("CalibrationFlow", "校准完成!");
    return entry;
}
