#pragma once

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

#include "items/VxLiftUiPort.h"
#include "link/PortSession.h"
#include "link/VxPtl.h"

class AppIoModule;
class QThread;
class FirmwareSnapshot;

// One connection to one module over one serial port (115200 8N1), for the
// window. The port and the engine are a PortSession, the same as on the
// command line, writing frames the same way (in the thread that sends them);
// the link adds the window's duties: the display adapter, the one-second
// start delay, firmware error texts, the module application once the
// module has answered, and the update job's outcome: a failed update or a
// port failure during one releases the link only after the outcome has said
// what the module now runs.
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
    static int engine_answer_timeout_ms();
    // How long connecting to a device server may take; tests shorten it.
    static void set_network_open_timeout_ms(int ms);

    // Text shown for a firmware error code of the engine.
    static QString firmware_error_text(uchar err);

    VxLiftInfo(const QString &port_name, QObject *parent);
    ~VxLiftInfo() override;

    QString port_name() const { return m_port_name; }
    VxPtl *engine() const { return m_engine; }
    bool is_port_open() const { return m_session.is_open(); }
    // A device server is being connected to, away from the GUI thread.
    bool is_connecting() const { return m_connecting_thread != nullptr; }
    // Bytes that may wait to be written before the link counts as failed.
    static constexpr qint64 max_pending_write_bytes = PortSession::max_pending_write_bytes;
    qint64 pending_write_bytes() const { return m_session.pending_write_bytes(); }

    // From the update request to its outcome.
    bool update_running() const { return m_update_running; }
    // Stops the update under way at its next safe point; its outcome follows
    // through update_ended.
    void stop_update();
    // A port failure during an update is reported once the update's outcome
    // has come, or after this long without one.
    static constexpr int outcome_wait_ms = 10000;
    // What the module runs after the last update that did not end with the
    // new image running ("" when nothing is to be said).
    QString module_state_text() const { return m_module_state_text; }
    // Why the port did not open (the system's or the device server's
    // words); empty when it did.
    QString open_failure_reason() const { return m_session.open_failure_reason(); }

Q_SIGNALS:
    void vxptl_finished();
    void vxptl_error();
    void vxptl_run();
    void vxptl_quit();
    void vxptl_hw_err(QString info);
    void vxptl_update_error(QString er);
    // An update has reported its outcome (module_state_text is set).
    void update_ended();
    // A new progress figure of the update, emitted in the engine's thread
    // and taken queued in the link's.
    void progress_changed(uchar percent);

public Q_SLOTS:
    // Updates the module with the image at the firmware path (at first
    // mcuapp/user.bin beside the program), read here once, whole.
    void notice_mcu_update();
    // Makes `path` the firmware path, then updates as notice_mcu_update.
    void set_lift_firmware(QString path);
    // Updates the module with `image`, read and checked before; `model_confirmed`
    // when the user has said that it suits a module whose model is unknown.
    void start_update_job(std::shared_ptr<const FirmwareSnapshot> image, bool model_confirmed = false);
    void vxlift_info_work();
    void on_show_firmware_error(uchar err);
    void on_lift_com_ready();
    void on_lift_com_send(QByteArray msg);
    void app_iomodule_register();
    void vxptl_com_error(QSerialPort::SerialPortError error);

private:
    void on_update_outcome(const UpdateOutcome &outcome);
    // Invoked by name from the engine's thread; see connect_engine.
    Q_INVOKABLE void show_progress(uchar percent);
    void on_port_failed(const QString &text);
    void report_held_port_error();
    // Codes of the update's steps: the module stopped following the run.
    static bool ends_the_link(int code);
    void open_port();
    void connect_in_background();
    void let_connecting_thread_go();
    void on_connected(std::unique_ptr<NetworkLine> line);
    void create_engine();
    void connect_engine();
    void stop_engine();

    QString m_port_name;
    QPointer<VxPtl> m_engine;  // the session's; null when the port did not open
    QPointer<VxLiftUiPort> m_ui_port;
    PortSession m_session;
    bool m_app_registered = false;
    QPointer<AppIoModule> m_module;
    std::atomic<int> m_last_percent{-1};  // the engine's thread compares, the GUI thread resets
    bool m_update_running = false;
    QString m_module_state_text;
    QString m_held_port_error;  // a port failure that waits for the update's outcome
    QTimer m_outcome_wait;
    QString m_identity;  // as the module told it, for the service log
    QString m_firmware_path;
    std::unique_ptr<QThread> m_connecting_thread;
    bool m_start_due = false;  // the start step came while still connecting
};
