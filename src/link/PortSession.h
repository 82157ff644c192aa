#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <memory>

class VxPtl;

// Joins a serial port and a protocol engine without any user interface:
// opens the port at 115200 8N1, feeds received bytes to the engine, writes
// the engine's frames, and stops the engine's thread cleanly. A port error
// while open (a pulled adapter, a closed far end) ends the session and is
// reported once through port_failed.
// Frames are written by the thread that sends them, under a write lock: the
// update's worker puts its next packet on the line itself rather than waking
// the event loop for every packet of a transfer. Every write has a deadline,
// the engine's answer time: a line that takes no more (a module that never
// reads) ends the session as a port failure instead of blocking for ever.
class PortSession : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 baud_rate = 115200;

    explicit PortSession(const QString &port_name, QObject *parent = nullptr);
    ~PortSession() override;

    // Opens the port and creates the engine (its thread not yet started).
    // On failure error_text() says why.
    bool open();
    // Starts the engine's worker thread at once.
    void start();
    // Tells the engine to quit, waits for its thread and closes the port.
    void stop();

    VxPtl *engine() const { return m_engine.get(); }
    bool is_open() const { return m_port.isOpen(); }
    QString port_name() const { return m_port_name; }
    QString error_text() const { return m_error_text; }

signals:
    void port_failed(QString message);

private slots:
    void on_ready_read();
    void on_port_error(QSerialPort::SerialPortError error);

private:
    void apply_port_settings();
    // Called directly in the sending thread (the worker or the event loop's).
    void write_frame(const QByteArray &frame);
    // Puts all of `data` on the line before `deadline`; false when the line
    // takes no more in time (a module that does not read), when the engine
    // stops meanwhile, or when the write fails. Called with the write lock held.
    bool write_with_deadline(const QByteArray &data, const QDeadlineTimer &deadline);
    // Ends the session as a port failure with `reason`; any thread.
    void fail_from_write(const QString &reason);
    // The failure, reported once in the event loop's thread.
    void report_failure(const QString &reason);
    void close_port();

    QString m_port_name;
    QSerialPort m_port;
    std::unique_ptr<VxPtl> m_engine;
    QString m_error_text;
    bool m_failed = false;
    QMutex m_write_lock;   // one frame on the line at a time
    int m_line_fd = -1;    // the open port's descriptor, -1 once closed
    bool m_write_failed = false;  // under the write lock: no more writes are tried
};
