#include "Console.h"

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

QString held_open_path(const QByteArray &)
{
    return QString();
}

}  // namespace console
