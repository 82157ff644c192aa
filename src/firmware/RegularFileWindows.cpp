// The Windows side of RegularFile: files are opened with CreateFileW and
// checked on the opened handle. A link (symbolic link, junction) is followed
// when reading, as on POSIX: what counts is that the handle opened is a
// regular file on a disk, which no link can change once it is open. Devices
// (NUL, COM1) and pipes are refused by that check without a read, so none
// can block or never end. Writing never follows a link.
#include "firmware/RegularFile.h"

#include <QDir>
#include <QStandardPaths>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace {

std::wstring native_path(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// A plain file on a disk: no directory, device, pipe or reparse point.
bool is_regular(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info)
           && !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

QString system_text(DWORD code)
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

// Hands `handle` to `file`, which closes it from then on.
bool adopt(HANDLE handle, QFile &file, int flags, QIODevice::OpenMode mode)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) {
        CloseHandle(handle);
        return false;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return false;
    }
    return true;
}

}  // namespace

RegularFile::Status RegularFile::open(QFile &file, const QString &path)
{
    if (path.isEmpty())
        return Missing;
    const HANDLE handle = CreateFileW(native_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                   ? Missing
                   : Unreadable;
    }
    if (!is_regular(handle)) {
        CloseHandle(handle);
        return NotRegular;
    }
    return adopt(handle, file, _O_RDONLY | _O_BINARY, QIODevice::ReadOnly) ? Opened : Unreadable;
}

bool RegularFile::write(const QString &path, const QByteArray &content, QString &error)
{
    const std::wstring name = native_path(path);
    // The entry itself is opened, never what a link in its place points at.
    const DWORD access = GENERIC_READ | GENERIC_WRITE;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE handle = CreateFileW(name.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE && !is_regular(handle)) {
        // A link in the file's place is replaced by a regular file.
        BY_HANDLE_FILE_INFORMATION info{};
        const bool link = GetFileInformationByHandle(handle, &info)
                          && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        if (!link) {
            error = QStringLiteral("not a regular file");
            return false;
        }
        if (DeleteFileW(name.c_str()))
            handle = CreateFileW(name.c_str(), access, FILE_SHARE_READ, nullptr, CREATE_NEW, flags, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = system_text(GetLastError());
        return false;
    }
    QFile file;
    if (!adopt(handle, file, _O_RDWR | _O_BINARY, QIODevice::ReadWrite) || !file.resize(0)) {
        error = QStringLiteral("cannot be written");
        return false;
    }
    if (file.write(content) != content.size() || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool RegularFile::entry(const QString &path, bool &regular, uint &owner_id)
{
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(native_path(path).c_str(), GetFileExInfoStandard, &info))
        return false;
    regular = !(info.dwFileAttributes
                & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
    // Files under the user's own profile are the user's: Windows keeps no
    // user id to compare, so every entry counts as this user's.
    owner_id = user_id();
    return true;
}

uint RegularFile::user_id()
{
    return 0;
}

QString RegularFile::state_directory()
{
    // %LOCALAPPDATA%: the user's own data on this machine, not roamed.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
