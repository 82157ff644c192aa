#pragma once

// What the Windows line files share (PortLineWindows.cpp,
// PortLineSocketsWindows.cpp, LineReaderWindows.cpp); Windows builds only.
#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <limits>

namespace port_line {
namespace windows {

// A cancelled read or write completes at once; past this its buffers are
// left to the system rather than freed under it.
constexpr DWORD cancel_wait_ms = 2000;

inline QString system_text(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD size = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                          | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message = size > 0 ? QString::fromWCharArray(text, int(size)).trimmed()
                                     : QStringLiteral("system error %1").arg(code);
    LocalFree(text);
    return message;
}

inline DWORD wait_time(const QDeadlineTimer &deadline)
{
    if (deadline.isForever())
        return INFINITE;
    return DWORD(qBound<qint64>(0, deadline.remainingTime(), std::numeric_limits<int>::max()));
}

inline HANDLE port_of(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

inline SOCKET socket_of(qintptr handle)
{
    return SOCKET(handle);
}

// Winsock is started once, for the whole process.
inline bool winsock_ready()
{
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

}  // namespace windows
}  // namespace port_line
