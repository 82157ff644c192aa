#include "firmware/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::Status RegularFile::open(QFile &file, const QString &path)
{
    if (path.isEmpty())
        return Missing;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Missing : Unreadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return NotRegular;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Unreadable;
    }
    return Opened;
}

RegularFile::Status RegularFile::read_bounded(const QString &path, qint64 max_size, QByteArray &content)
{
    content.clear();
    QFile file;
    const Status status = open(file, path);
    if (status != Opened)
        return status;
    if (file.size() > max_size)
        return TooLarge;
    // The file may grow after the size was taken: never read past the bound.
    content = file.read(max_size + 1);
    if (content.size() > max_size) {
        content.clear();
        return TooLarge;
    }
    return Opened;
}

QString RegularFile::status_text(Status status)
{
    switch (status) {
    case Opened: return QString();
    case Missing: return QStringLiteral("no such file");
    case NotRegular: return QStringLiteral("not a regular file");
    case Unreadable: return QStringLiteral("cannot be opened");
    case TooLarge: return QStringLiteral("too large");
    }
    return QString();
}
