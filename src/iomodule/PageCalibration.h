#pragma once

#include "iomodule/CalibrationFlow.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

// The native side of the calibration page: runs the calibration's commands
// (CalibrationFlow) a tick apart until the module reports the end, and then
// tells the page.
class PageCalibration : public QObject
{
    Q_OBJECT

public:
    static constexpr int default_tick_ms = 1000;

    // `page` is the calibration page; it becomes the parent.
    explicit PageCalibration(QObject *page);
    ~PageCalibration() override;

    // The time between two commands; tests shorten it.
    void set_tick_interval_ms(int ms) { m_tick_interval_ms = ms; }

Q_SIGNALS:
    void pc_data_out(QByteArray dat);
    // The module reported the end (also told to the page).
    void calibration_ended();

public Q_SLOTS:
    void mcu_data_in(QByteArray dat);
    void on_run_tick_trigger();
    void on_start_calibration();

private:
    std::unique_ptr<QTimer> m_tick_timer = std::make_unique<QTimer>();  // no parent: owned here
    CalibrationFlow m_flow;
    int m_tick_interval_ms = default_tick_ms;
};
