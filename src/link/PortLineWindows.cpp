// The system calls on a line on Windows, in three files: this one opens a
// COM port's handle (overlapped I/O; QSerialPort's reads wait for a comm
// event that Wine never signals on a port backed by a pseudo-terminal) and
// writes to ports and sockets; PortLineSocketsWindows.cpp connects to device
// servers (Winsock); LineReaderWindows.cpp waits for and reads the answers.
#include "link/PortLine.h"

#include "link/WindowsHandles.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace port_line {

using namespace windows;

namespace {

// `COM3`, `com3` and `\\.\COM3` name one port; the number is what counts.
const QRegularExpression &com_name()
{
    static const QRegularExpression pattern(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?(COM\\d+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The device path CreateFileW opens: COM10 and above only through \\.\.
std::wstring device_path(const QString &port_name)
{
    const QRegularExpressionMatch com = com_name().match(port_name);
    const QString path = com.hasMatch() ? QStringLiteral("\\\\.\\") + com.captured(1).toUpper() : port_name;
    return path.toStdWString();
}

// Writes to a port's handle, each write waited for in steps that let the
// writer give up.
bool write_port(HANDLE port, const char *data, DWORD left, const QDeadlineTimer &deadline,
                const std::function<bool()> &keep_waiting)
{
    auto request = std::make_unique<OVERLAPPED>();
    request->hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!request->hEvent)
        return false;
    bool ok = true;
    while (ok && left > 0) {
        ResetEvent(request->hEvent);
        if (!WriteFile(port, data, left, nullptr, request.get()) && GetLastError() != ERROR_IO_PENDING) {
            qDebug().noquote() << "write failed:" << system_text(GetLastError());
            ok = false;
            break;
        }
        while (WaitForSingleObject(request->hEvent, DWORD(qBound<qint64>(1, deadline.remainingTime(), 100)))
               == WAIT_TIMEOUT) {
            if (deadline.hasExpired() || !keep_waiting()) {
                CancelIoEx(port, request.get());
                ok = false;
                break;
            }
        }
        if (!ok && WaitForSingleObject(request->hEvent, cancel_wait_ms) != WAIT_OBJECT_0) {
            request.release();  // still the system's
            return false;
        }
        DWORD written = 0;
        if (!GetOverlappedResult(port, request.get(), &written, FALSE) || written == 0) {
            if (ok)
                qDebug().noquote() << "write failed:" << system_text(GetLastError());
            ok = false;
        }
        data += written;
        left -= written;
    }
    CloseHandle(request->hEvent);
    return ok && left == 0;
}

bool write_socket(SOCKET socket, const char *data, int left, const QDeadlineTimer &deadline,
                  const std::function<bool()> &keep_waiting)
{
    while (left > 0) {
        const int sent = ::send(socket, data, left, 0);
        if (sent > 0) {
            data += sent;
            left -= sent;
            continue;
        }
        if (sent == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
            qDebug().noquote() << "write failed:" << system_text(DWORD(WSAGetLastError()));
            return false;
        }
        if (deadline.hasExpired() || !keep_waiting())
            return false;
        fd_set room;
        FD_ZERO(&room);
        FD_SET(socket, &room);
        const qint64 step = qBound<qint64>(1, deadline.remainingTime(), 100);
        timeval limit{0, long(step * 1000)};
        ::select(0, nullptr, &room, nullptr, &limit);
    }
    return true;
}

}  // namespace

QString device_key(const QString &port_name)
{
    // Windows' names are case-insensitive; a COM port is known by its number.
    const QRegularExpressionMatch com = com_name().match(port_name);
    if (com.hasMatch())
        return com.captured(1).toUpper();
    const QFileInfo file(port_name);
    return file.exists() ? file.canonicalFilePath().toUpper() : QString();
}

bool direct_writes_supported()
{
    return true;
}

bool opens_ports_itself()
{
    return true;
}

qintptr open_port(const QString &port_name, qint32 baud_rate, QString &error, bool &held)
{
    const HANDLE port = CreateFileW(device_path(port_name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        held = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
        error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? QStringLiteral("no such port")
                                                                             : system_text(code);
        return -1;
    }
    held = false;
    DCB settings{};
    settings.DCBlength = sizeof settings;
    bool ok = GetCommState(port, &settings);
    settings.BaudRate = DWORD(baud_rate);
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDsrSensitivity = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    // Raised while open, as a POSIX port's lines are.
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fRtsControl = RTS_CONTROL_ENABLE;
    // A read returns 1 ms after the last byte once one has come; no limit
    // before the first (the engine's own wait bounds it); writes are bounded
    // by write_all's deadline.
    COMMTIMEOUTS timeouts{1, 0, 0, 0, 0};
    ok = ok && SetCommState(port, &settings) && SetCommTimeouts(port, &timeouts);
    if (!ok) {
        error = system_text(GetLastError());
        CloseHandle(port);
        return -1;
    }
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return reinterpret_cast<qintptr>(port);
}

void close_port(qintptr handle)
{
    if (handle != -1)
        CloseHandle(port_of(handle));
}

bool write_all(qintptr handle, const QByteArray &bytes, const QDeadlineTimer &deadline,
               const std::function<bool()> &keep_waiting, bool stream)
{
    if (handle == -1)
        return false;
    if (stream)
        return write_socket(socket_of(handle), bytes.constData(), bytes.size(), deadline, keep_waiting);
    return write_port(port_of(handle), bytes.constData(), DWORD(bytes.size()), deadline, keep_waiting);
}

}  // namespace port_line
