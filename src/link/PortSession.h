#pragma once

#include "link/DeviceLock.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>

#include <memory>
#include <mutex>

class LineCodec;
class NetworkLine;
class VxPtl;
namespace port_line {
class LineReader;
}

// One module's line joined to one protocol engine, without any user
// interface; the window's link and the command line both reach the module
// through it. The line is a local serial port, or a serial device server's
// connection when the port's name is a network address (see LineAddress);
// both are read and written the same way. Opens the line at 115200 8N1
// (a server is asked for it), creates the engine, lets the engine's thread
// read the line (or, where the system offers no direct reads, feeds it what
// the port reads), writes its frames, and stops its thread cleanly. A port error while
// open (a pulled adapter, a closed far end) ends the session: the engine is
// told to quit, the port is closed and the failure is reported once through
// port_failed with the user's text; an error the engine's thread meets while
// it reads the line counts the same.
// Every write has a limit, so a module that never reads its line cannot
// block a writer for ever nor make the port's buffer grow without end: a
// frame written directly must reach the line within the engine's answer
// time; in the port's thread no more than max_pending_write_bytes may wait
// to be written. Past either the session fails as a port error.
class PortSession : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 baud_rate = 115200;
    // Bytes that may wait in the port's buffer when frames are written in the
    // port's thread: a module that never reads would otherwise make it grow
    // without end (every heartbeat it sends is answered).
    static constexpr qint64 max_pending_write_bytes = 64 * 1024;

    // Which thread puts a frame of the engine on the line.
    enum class FrameWrites {
        // The thread that sends it, under the write lock: the update's worker
        // puts its next packet on the line itself rather than waking the
        // event loop for every packet of a transfer. Where the system offers
        // no direct writes, the port's thread does (queued).
        sending_thread,
        // The owner connects the engine's frames itself and calls
        // write_frame in the port's thread (the window's link does).
        port_thread,
    };

    explicit PortSession(const QString &port_name, QObject *parent = nullptr);
    PortSession(const QString &port_name, FrameWrites writes, QObject *parent = nullptr);
    ~PortSession() override;

    // Opens the line and creates the engine (its thread not yet started).
    // On failure error_text() says why.
    bool open();
    // Tests shorten the wait for a server that does not answer.
    void set_network_open_timeout_ms(int ms) { m_network_open_timeout_ms = ms; }
    // Opening a network line in two halves, for a caller whose thread must
    // not wait for the server: connect_network_line makes the connection and
    // agrees the serial settings in any thread, touching no session;
    // open_connected then takes the line (open or failed) in the session's
    // thread and does what open() does after connecting.
    static std::unique_ptr<NetworkLine> connect_network_line(const QString &port_name, int timeout_ms);
    bool open_connected(std::unique_ptr<NetworkLine> line);
    // Starts the engine's worker thread at once.
    void start();
    // Tells the engine to quit, waits for its thread and closes the port.
    void stop();

    // Writes one frame under the write lock.
    void write_frame(const QByteArray &frame);
    // Hands everything the port has read to the engine; nothing while the
    // engine's thread reads the line itself.
    void on_ready_read();
    // What a port error while open does: see the class comment. No error and
    // the timeouts of blocking calls are no fault of the line.
    void on_port_error(QSerialPort::SerialPortError error);

    // Why the port did not open, in the user's words where the system's are
    // no help (the port held by another program).
    QString open_error_reason() const;
    // The port did not open because another program holds it.
    bool held_by_other_program() const;
    // The user's text for a port that failed while in use.
    static QString port_error_text(const QString &error_string);

    VxPtl *engine() const;
    bool is_open() const { return m_port.isOpen() || m_network_line != nullptr || m_own_port != -1; }
    bool is_network_line() const { return m_network_line != nullptr; }
    // Bytes handed to the port that still wait to be written.
    qint64 pending_write_bytes() const { return m_port.bytesToWrite(); }
    QString port_name() const { return m_port_name; }
    QString error_text() const { return m_error_text; }
    // Why the line did not open, without the port's name; empty while it
    // has not failed to.
    QString open_failure_reason() const { return m_open_failure_reason; }
    // The line failed (port_failed was sent). What the engine reports after
    // that, such as an update step the loss broke, is a consequence: the
    // port's error is the one to show.
    bool failed() const { return m_failed; }

signals:
    void port_failed(QString message);

private:
    void apply_port_settings();
    bool open_network_line();
    bool open_own_port();
    // Lets the engine's thread read m_line_handle from the start; false
    // when no reader can wait on it.
    bool engine_reads_line(bool stream);
    static QString port_held_text();
    bool fail_to_open(const QString &reason);
    // Frames go to the descriptor in the sending thread, under the write lock.
    bool writes_directly() const;
    void connect_engine_frames();
    // Lets the engine's thread read the line; see the definition.
    void hand_reading_to_engine();
    // Hands `frame` to the port unless that would pass max_pending_write_bytes;
    // past it the session fails. Port's thread, under the write lock.
    bool write_within_cap(const QByteArray &frame);
    // Ends the session as a port failure with `reason`; any thread, write
    // lock held or not.
    void fail_from_line(const QString &reason);
    // The port's thread takes the reason fail_from_line left and reports it.
    Q_INVOKABLE void report_line_failure();
    // The failure, reported once in the port's thread.
    void report_failure(const QString &reason);
    void flush_pending_writes();
    void detach_line_reader();
    void close_port();
    void release_engine();

    QString m_port_name;
    FrameWrites m_writes = FrameWrites::sending_thread;
    DeviceLock m_device_lock;  // held while the port is open
    bool m_held_by_lock = false;  // the last open found the device held by another opener
    QSerialPort m_port;
    std::unique_ptr<NetworkLine> m_network_line;  // instead of the port, for a network address
    std::shared_ptr<LineCodec> m_codec;  // what the network line adds to the bytes, if anything
    int m_network_open_timeout_ms;
    // Owned; handed over to its own finished signal when its thread does not
    // end within the stop wait, so no thread loses its object under it.
    QPointer<VxPtl> m_engine;
    QString m_error_text;
    QString m_open_failure_reason;
    bool m_failed = false;
    QMutex m_write_lock;  // one frame on the line at a time
    qintptr m_line_handle = -1;  // the open port's descriptor, -1 once closed
    // A port the session opened itself (port_line::opens_ports_itself), -1
    // while none is; closed with the session.
    qintptr m_own_port = -1;
    bool m_write_failed = false;  // under the write lock: no more writes are tried
    // The first reason fail_from_line was given, for the port's thread;
    // see fail_from_line.
    std::mutex m_line_failure_lock;
    bool m_line_failure_queued = false;  // under the lock above
    QString m_line_failure;              // under the lock above
    // Shared with the engine while its thread reads the line; detached
    // before the port closes.
    std::shared_ptr<port_line::LineReader> m_line_reader;
};
