/*
 * Reads and writes whole files through POSIX descriptors and turns away what is not a regular
 * file. open() checks the type on the descriptor it has just opened, then hands that descriptor to
 * the QFile; read_bounded() builds on it and reads through read_up_to(). write() makes the same
 * check before it empties the file. entry() looks at the path alone and opens nothing. No state is
 * kept between calls.
 */
#include "firmware/RegularFile.h"

#include <cerrno>
#include <cstring>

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
    // The descriptor belongs to this function until this call succeeds, hence the close on
    // failure; afterwards the QFile closes it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Unreadable;
    }
    return Opened;
}

RegularFile::Status RegularFile::read_bounded(const QString &path, qint64 max_size, QByteArray &content)
{
    // Cleared first, so content is empty on every return other than Opened.
    content.clear();
    QFile file;
    const Status status = open(file, path);
    if (status != Opened)
        return status;
    if (file.size() > max_size)
        return TooLarge;
    // The file may grow after the size was taken: never read past the bound.
    content = read_up_to(file, max_size + 1);
    // One byte more than allowed was asked for: with a limit of 100, a file grown to 150 gives 101
    // bytes and is refused, while exactly 100 passes.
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
    // A file that reports size 0 yet has content, as many under /proc do, is read too: 1 byte
    // here, the rest in the loop.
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

bool RegularFile::write(const QString &path, const QByteArray &content, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(name.constData(), flags, 0644);
    // With O_NOFOLLOW, a link at the end of the path fails with ELOOP. unlink() removes the link
    // and not its target, and O_EXCL makes the second open fail if something new has taken the
    // name meanwhile.
    if (fd < 0 && errno == ELOOP && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), flags | O_EXCL, 0644);
    if (fd < 0) {
        error = qt_error_string(errno);
        return false;
    }
    struct stat info {};
    // The order matters: the file is emptied only once it is known to be regular, which is why the
    // flags hold no O_TRUNC.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0;
    if (!ok)
        error = QStringLiteral("not a regular file");
    for (qint64 done = 0; ok && done < content.size();) {
        const ssize_t written = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (!ok)
            error = written == 0 ? QStringLiteral("the file takes no more bytes") : qt_error_string(errno);
        done += written;
    }
    // A file system over the network may report a lost write only here.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = qt_error_string(errno);
    }
    return ok;
}

bool RegularFile::entry(const QString &path, bool &regular, uint &owner_id)
{
    struct stat info {};
    // lstat() describes a link itself, so a link to a regular file gives regular = false. On
    // failure both outputs stay as they were.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    regular = S_ISREG(info.st_mode);
    owner_id = uint(info.st_uid);
    return true;
}

uint RegularFile::user_id()
{
    return uint(::geteuid());
}
