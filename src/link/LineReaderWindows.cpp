// The engine's reads on Windows: one overlapped read of the port stays
// pending between waits (or the socket's readiness event is watched), and
// every wait takes it and the wake event in one WaitForMultipleObjects.
#include "link/PortLine.h"

#include "link/LineCodec.h"
#include "link/WindowsHandles.h"

#include <QMutexLocker>

namespace port_line {

using namespace windows;

namespace {
// Reads that discard_pending_input makes at most on a connection.
constexpr int max_discard_reads = 64;
}  // namespace

struct LineReader::System
{
    HANDLE wake = nullptr;        // manual reset: set while a wake is pending
    HANDLE line_event = nullptr;  // the port read's completion, or the socket's readiness
    OVERLAPPED read{};
    char buffer[max_read_bytes];
    bool read_pending = false;
    // A read the system did not give back when cancelled: its buffer is
    // left to it.
    bool abandoned = false;

    // Called under the reader's lock from here on.
    static Result start_read(LineReader &reader);
    static Result finish_read(LineReader &reader, QByteArray &out);
    static Result receive(LineReader &reader, QByteArray &out);
    static void cancel_read(LineReader &reader);
    static Result fail(LineReader &reader, DWORD code);
};

LineReader::LineReader(qintptr handle, bool stream, std::shared_ptr<LineCodec> codec)
    : m_handle(handle)
    , m_stream(stream)
    , m_codec(std::move(codec))
    , m_system(std::make_unique<System>())
{
    m_system->wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_system->line_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (handle == -1 || !m_system->wake || !m_system->line_event)
        return;
    m_usable = !stream || WSAEventSelect(socket_of(handle), m_system->line_event, FD_READ | FD_CLOSE) == 0;
}

LineReader::~LineReader()
{
    {
        QMutexLocker locker(&m_lock);
        System::cancel_read(*this);
    }
    if (m_system->abandoned) {
        m_system.release();  // the system may still write into it
        return;
    }
    if (m_system->wake)
        CloseHandle(m_system->wake);
    if (m_system->line_event)
        CloseHandle(m_system->line_event);
}

void LineReader::wake()
{
    if (m_wake_pending.exchange(true))
        return;
    SetEvent(m_system->wake);
}

void LineReader::clear_stale_wake()
{
    if (!m_wake_pending.load())
        return;
    m_wake_pending.store(false);
    ResetEvent(m_system->wake);
}

LineReader::Result LineReader::System::fail(LineReader &reader, DWORD code)
{
    reader.m_failure_text = system_text(code);
    return Result::failed;
}

// timed_out: the read waits for the line.
LineReader::Result LineReader::System::start_read(LineReader &reader)
{
    System &system = *reader.m_system;
    if (system.read_pending)
        return Result::timed_out;
    ResetEvent(system.line_event);
    system.read = OVERLAPPED{};
    system.read.hEvent = system.line_event;
    // Done at once or not, the event is set when the read completes.
    if (!ReadFile(port_of(reader.m_handle), system.buffer, max_read_bytes, nullptr, &system.read)
        && GetLastError() != ERROR_IO_PENDING)
        return fail(reader, GetLastError());
    system.read_pending = true;
    return Result::timed_out;
}

LineReader::Result LineReader::System::finish_read(LineReader &reader, QByteArray &out)
{
    System &system = *reader.m_system;
    DWORD n = 0;
    if (!GetOverlappedResult(port_of(reader.m_handle), &system.read, &n, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE)
            return Result::timed_out;
        system.read_pending = false;
        return fail(reader, GetLastError());
    }
    system.read_pending = false;
    // Without a total timeout a read ends only once a byte has come: none
    // means the port has gone.
    if (n == 0) {
        reader.m_failure_text = QStringLiteral("the line was hung up");
        return Result::failed;
    }
    if (reader.m_codec)
        return reader.decode(system.buffer, int(n), out);
    out.append(system.buffer, int(n));
    return Result::bytes;
}

// timed_out: nothing to read yet.
LineReader::Result LineReader::System::receive(LineReader &reader, QByteArray &out)
{
    System &system = *reader.m_system;
    const SOCKET socket = socket_of(reader.m_handle);
    WSANETWORKEVENTS events{};
    WSAEnumNetworkEvents(socket, system.line_event, &events);  // resets the event
    const int n = ::recv(socket, system.buffer, max_read_bytes, 0);
    if (n > 0 && reader.m_codec)
        return reader.decode(system.buffer, n, out);
    if (n > 0) {
        out.append(system.buffer, n);
        return Result::bytes;
    }
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        return Result::timed_out;
    if (n == 0) {
        reader.m_failure_text = QStringLiteral("the server closed the connection");
        return Result::failed;
    }
    return fail(reader, DWORD(WSAGetLastError()));
}

void LineReader::System::cancel_read(LineReader &reader)
{
    System &system = *reader.m_system;
    if (!system.read_pending || reader.m_handle == -1)
        return;
    CancelIoEx(port_of(reader.m_handle), &system.read);
    if (WaitForSingleObject(system.line_event, cancel_wait_ms) == WAIT_OBJECT_0) {
        DWORD n = 0;
        GetOverlappedResult(port_of(reader.m_handle), &system.read, &n, FALSE);
    } else {
        system.abandoned = true;
    }
    system.read_pending = false;
}

LineReader::Result LineReader::wait_and_read(QByteArray &out, int timeout_ms)
{
    const QDeadlineTimer deadline =
        timeout_ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout_ms);
    const HANDLE events[2] = {m_system->wake, m_system->line_event};
    for (;;) {
        DWORD watched = 2;
        {
            QMutexLocker locker(&m_lock);
            if (m_handle == -1) {
                watched = 1;  // detached: only a wake or the time ends the wait
            } else {
                const Result started = m_stream ? System::receive(*this, out) : System::start_read(*this);
                if (started != Result::timed_out)
                    return started;
            }
        }
        const DWORD ready = WaitForMultipleObjects(watched, events, FALSE, wait_time(deadline));
        if (ready == WAIT_OBJECT_0) {
            clear_stale_wake();
            return Result::woken;
        }
        if (ready == WAIT_TIMEOUT)
            return Result::timed_out;
        if (ready != WAIT_OBJECT_0 + 1) {
            QMutexLocker locker(&m_lock);
            return System::fail(*this, GetLastError());
        }
        if (!m_stream) {
            QMutexLocker locker(&m_lock);
            if (m_handle == -1)
                return Result::woken;  // detached during the wait: nothing more is read
            const Result result = System::finish_read(*this, out);
            if (result != Result::timed_out)
                return result;
        }
        // A socket's readiness is taken by receive() at the top.
        if (deadline.hasExpired())
            return Result::timed_out;
    }
}

void LineReader::discard_pending_input()
{
    QMutexLocker locker(&m_lock);
    if (m_handle == -1)
        return;
    if (!m_stream) {
        // A read already done holds bytes received before now.
        if (m_system->read_pending && WaitForSingleObject(m_system->line_event, 0) == WAIT_OBJECT_0) {
            DWORD n = 0;
            GetOverlappedResult(port_of(m_handle), &m_system->read, &n, FALSE);
            m_system->read_pending = false;
        }
        PurgeComm(port_of(m_handle), PURGE_RXCLEAR);
        return;
    }
    QByteArray dropped;
    for (int i = 0; i < max_discard_reads; ++i) {
        const int n = ::recv(socket_of(m_handle), m_system->buffer, max_read_bytes, 0);
        if (n <= 0)
            return;
        // The codec still sees the bytes: a command cut in two by the
        // discard would otherwise be read as data.
        if (m_codec)
            m_codec->decode(m_system->buffer, n, dropped);
        dropped.truncate(0);
    }
}

void LineReader::detach()
{
    {
        QMutexLocker locker(&m_lock);
        System::cancel_read(*this);
        m_handle = -1;
    }
    wake();
}

}  // namespace port_line
