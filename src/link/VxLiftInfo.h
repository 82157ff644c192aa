#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>

#include "items/VxLiftUiPort.h"
#include "link/VxPtl.h"

// One connection to one module over one serial port (115200 8N1). Opens the
// port, creates the protocol engine and the display adapter, starts the
// engine's thread one second later, turns port and firmware errors into user
// texts, and creates the module application once the module has answered.
// Destroying the link closes the port and stops the engine.
class VxLiftInfo : public QObject
{
    Q_OBJECT

public:
    // Pause between construction and the start step; tests shorten it.
    static constexpr int default_start_delay_ms = 1000;
    static void set_start_delay_ms(int ms);
    static int start_delay_ms();
    // Answer wait handed to every engine a link creates (0: the engine's own).
    static void set_engine_answer_timeout_ms(int ms);

    // Bytes that may wait to be written before the link counts as failed: a
    // module that never reads would otherwise make the port's write buffer
    // grow without end (every heartbeat it sends is answered).
    static constexpr qint64 max_pending_write_bytes = 64 * 1024;

    // Text shown for a firmware error code of the engine.
    static QString firmware_error_text(uchar err);

    VxLiftInfo(const QString &port_name, QObject *parent);
    ~VxLiftInfo() override;

    QString port_name() const { return m_port_name; }
    VxPtl *engine() const { return m_engine; }
    bool is_port_open() const { return m_serial.isOpen(); }
    qint64 pending_write_bytes() const { return m_serial.bytesToWrite(); }

Q_SIGNALS:
    void vxptl_finished();
    void vxptl_error();
    void vxptl_run();
    void vxptl_quit();
    void vxptl_hw_err(QString info);
    void vxptl_update_error(QString er);

public Q_SLOTS:
    void notice_mcu_update();
    void set_lift_firmware(QString path);
    void vxlift_info_work();
    void on_show_firmware_error(uchar err);
    void on_lift_com_ready();
    void on_lift_com_send(QByteArray msg);
    void app_iomodule_register();
    void vxptl_com_error(QSerialPort::SerialPortError error);

private:
    void open_port();
    void close_broken_port();
    // Queues `msg` for the port unless that would pass the write cap; past
    // it the link is reported as failed. False when nothing was queued.
    bool write_within_cap(const QByteArray &msg);
    void create_engine();
    void connect_engine();
    void stop_engine();

    QString m_port_name;
    QPointer<VxPtl> m_engine;
    QPointer<VxLiftUiPort> m_ui_port;
    QSerialPort m_serial;
    QMutex m_write_lock;
    bool m_app_registered = false;
    bool m_write_cap_passed = false;  // reported once; nothing more is written
};
