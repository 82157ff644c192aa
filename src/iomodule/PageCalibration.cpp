/*
 * Drives a CalibrationFlow from a repeating timer. The page's start signal starts both, each tick
 * emits the flow's next command, and mcu_data_in() feeds answers back until the flow takes one as
 * the end, which stops the timer.
 */
#include "iomodule/PageCalibration.h"

#include <QDebug>
#include <QMetaObject>
#include <QTimer>

PageCalibration::PageCalibration(QObject *page)
    : QObject(page)
{
    connect(m_tick_timer.get(), &QTimer::timeout, this, &PageCalibration::on_run_tick_trigger);
    if (page)
        connect(page, SIGNAL(start_calibration()), this, SLOT(on_start_calibration()));
}

PageCalibration::~PageCalibration()
{
    qDebug() << metaObject()->className() << "release";
}

void PageCalibration::on_start_calibration()
{
    m_flow.start();
    // The first command goes out one interval after the start, not at once.
    m_tick_timer->start(m_tick_interval_ms);
}

void PageCalibration::on_run_tick_trigger()
{
    emit pc_data_out(m_flow.tick());
}

void PageCalibration::mcu_data_in(QByteArray dat)
{
    if (!m_flow.take_answer(dat))
        return;
    m_tick_timer->stop();
    if (parent() && parent()->metaObject()->indexOfMethod("end_calibration()") >= 0)
        QMetaObject::invokeMethod(parent(), "end_calibration");
    emit calibration_ended();
}
