// What RegularFile does alike on every system; the system calls are in
// RegularFilePosix.cpp and RegularFileWindows.cpp.
#include "firmware/RegularFile.h"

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
    content = read_up_to(file, max_size + 1);
    if (content.size() > max_size) {
        content.clear();
        return TooLarge;
    }
    return Opened;
}

QByteArray RegularFile::read_up_to(QFile &file, qint64 limit)
{
    // One byte past the size taken at opening shows a file that grew since;
    // such a file is read on in steps.
    constexpr qint64 step = 1 << 20;
    QByteArray bytes = file.read(qMin(limit, file.size() + 1));
    while (bytes.size() < limit) {
        const QByteArray more = file.read(qMin(limit - bytes.size(), step));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    return bytes;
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
