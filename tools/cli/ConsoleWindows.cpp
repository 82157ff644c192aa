#include "Console.h"

#include <QtGlobal>

#include <cerrno>

#include <io.h>
#include <windows.h>

namespace console {

void prepare_streams()
{
    // A write to a closed pipe fails without a signal on Windows.
    SetConsoleOutputCP(CP_UTF8);
}

bool redraws_in_place(std::FILE *stream)
{
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return false;  // a file or a pipe
    // Consoles older than Windows 10 know no cursor sequences.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
           || SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

int columns(std::FILE *stream)
{
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return 0;  // a file or a pipe
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (GetConsoleScreenBufferInfo(handle, &info) && info.srWindow.Right > info.srWindow.Left)
        return info.srWindow.Right - info.srWindow.Left + 1;
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && given > 0 ? given : 80;
}

int close_a_copy(std::FILE *stream)
{
    const int fd = _fileno(stream);
    const int copy = fd >= 0 ? _dup(fd) : -1;
    return copy >= 0 && _close(copy) != 0 ? errno : 0;
}

QString held_open_path(const QByteArray &)
{
    return QString();
}

}  // namespace console
