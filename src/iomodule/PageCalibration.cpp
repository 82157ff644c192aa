#include "iomodule/PageCalibration.h"

#include "iomodule/CalibrationCommand.h"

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
    m_tick_count = 0;
    m_tick_timer->start(m_tick_interval_ms);
}

void PageCalibration::on_run_tick_trigger()
{
    if (m_tick_count < start_repeats) {
        ++m_tick_count;
        emit pc_data_out(CalibrationCommand::start());
        return;
    }
    m_tick_count = polling;
    emit pc_data_out(CalibrationCommand::poll());
}

void PageCalibration::mcu_data_in(QByteArray dat)
{
    if (m_tick_count != polling || !CalibrationCommand::is_end(dat))
        return;
    m_tick_timer->stop();
    // Back to idle: a late answer must not end a calibration started again.
    m_tick_count = 0;
    if (parent() && parent()->metaObject()->indexOfMethod("end_calibration()") >= 0)
        QMetaObject::invokeMethod(parent(), "end_calibration");
    emit calibration_ended();
}
