#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class LineCodec;

// Writing to and reading from an open line's handle in any thread: a serial
// port's, or a connection's to a serial device server. The only code of the
// program that makes system calls on a line, one source per system
// (PortLinePosix.cpp: descriptors; PortLineWindows.cpp: handles and sockets).
// A handle is a descriptor on POSIX, a HANDLE or a SOCKET on Windows.
namespace port_line {

// What a port's name opens, in one text: two names of one port give the
// same key. On POSIX the file's device and inode, links followed (a device
// and its link under /dev/serial/by-id, a pty and a link to it); on Windows
// the COM port's name as the system knows it (com3, COM3 and \\.\COM3 are
// one). Empty when the name opens nothing.
QString device_key(const QString &port_name);

// True where the session opens a local serial port itself (open_port)
// rather than through QSerialPort, whose reads never complete on some
// systems' ports (Wine's COM ports backed by a pseudo-terminal).
bool opens_ports_itself();
// Opens a local serial port at `baud_rate` 8N1 for reading and writing in
// any thread. Its handle, or -1 with `error` and `held` saying whether
// another program holds the port. Only where opens_ports_itself().
qintptr open_port(const QString &port_name, qint32 baud_rate, QString &error, bool &held);
void close_port(qintptr handle);

// True where write_all can put bytes on the line from any thread.
bool direct_writes_supported();

// Writes every byte of `bytes` to the port's descriptor `handle`, waiting
// for room in its output buffer, but not past `deadline` nor once
// `keep_waiting` says no. False when the line took not all of them in time,
// or refused them (whoever reads the line, the engine or else the port,
// meets that failure too and reports it). `stream` says the descriptor is a
// connection's, whose far end may have gone (no signal is raised for that).
bool write_all(qintptr handle, const QByteArray &bytes, const QDeadlineTimer &deadline,
               const std::function<bool()> &keep_waiting, bool stream = false);

// Connects to `host` (a name, an IPv4 or an IPv6 address) at `port` over
// TCP, trying each of its addresses until `deadline`. The connection's
// descriptor (non-blocking, no send delay), or -1 with `error` saying why:
// unknown host, connection refused, unreachable, or no answer in time.
qintptr connect_stream(const QString &host, quint16 port, const QDeadlineTimer &deadline, QString &error);
// Waits until `deadline` for bytes on a connection and appends one read's
// worth to `out`. False, with `error`, when time is up, the far end closed
// the connection or it failed.
bool read_stream(qintptr handle, QByteArray &out, const QDeadlineTimer &deadline, QString &error);
void close_stream(qintptr handle);

// Reads a port's descriptor in the one thread that waits for the module's
// answers, so an answer reaches that thread without passing through the
// event loop. Any other thread can end its wait early with wake(). The
// descriptor stays the port's: the port's owner detaches the reader before
// it closes the port, and from then on nothing is read.
class LineReader
{
public:
    enum class Result {
        bytes,      // bytes were appended to the output
        woken,      // wake() ended the wait
        timed_out,  // the time was up with nothing read
        failed,     // the line reported an error or a hang-up (failure_text says which)
    };

    // Bytes taken from the line in one read; what is left is read next time.
    static constexpr int max_read_bytes = 4096;

    // `stream` says the descriptor is a connection's: a read of nothing
    // then means the far end has closed it. Every chunk read goes through
    // `codec` when there is one.
    explicit LineReader(qintptr handle, bool stream = false, std::shared_ptr<LineCodec> codec = nullptr);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // False where the system offers no direct reads or the wake channel could
    // not be made; such a reader must not be used.
    bool usable() const { return m_usable; }

    // Drops a wake that came while nobody waited. The waiter calls it before
    // it checks, under its own lock, whether to wait at all: a wake after
    // that check ends the wait that follows.
    void clear_stale_wake();
    // Waits at most `timeout_ms` (without limit when negative) for bytes on
    // the line or a wake, and appends what one read brings to `out`. Only
    // one thread waits at a time.
    Result wait_and_read(QByteArray &out, int timeout_ms);
    // Ends the current or the next wait; any thread.
    void wake();
    // Throws away whatever the line has received and nobody has read.
    void discard_pending_input();
    // From now on nothing is read from the descriptor; waits end only by
    // wake or time. Any thread; the port may be closed once it returns.
    void detach();

    QString failure_text() const;

private:
    // What the system waits with: a pipe on POSIX, events and the read in
    // progress on Windows (PortLinePosix.cpp, PortLineWindows.cpp).
    struct System;
    // What the codec makes of `size` bytes read; timed_out when they held
    // none of the line's own bytes. Called under the lock.
    Result decode(const char *raw, int size, QByteArray &out);

    bool m_usable = false;
    mutable QMutex m_lock;  // the handle, the failure text and the system's read
    qintptr m_handle = -1;
    bool m_stream = false;
    std::shared_ptr<LineCodec> m_codec;  // used by the reading thread only
    QString m_failure_text;
    std::unique_ptr<System> m_system;
    std::atomic<bool> m_wake_pending{false};
};

}  // namespace port_line
