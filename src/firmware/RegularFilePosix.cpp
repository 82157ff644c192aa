// The POSIX side of RegularFile: every system call on a file (not the port).
#include "firmware/RegularFile.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::Status RegularFile::open(QFile &file, const QString &path)
{
    if (path.isEmpty())
        return Missing;
    // O_NONBLOCK lets the open of a FIFO return without a writer, so the type check below is
    // reached. O_NOCTTY keeps a terminal named here from becoming the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Missing : Unreadable;
    struct stat info {};
    // A directory can be opened read-only as well, and is turned away here.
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

bool RegularFile::write(const QString &path, const QByteArray &content, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(name.constData(), flags, 0644);
    // Only a link is removed and replaced. If unlink() fails, fd stays negative and errno holds
    // the reason that is reported below.
    if (fd < 0 && errno == ELOOP && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), flags | O_EXCL, 0644);
    if (fd < 0) {
        error = qt_error_string(errno);
        return false;
    }
    struct stat info {};
    // Evaluated left to right, so ftruncate() never touches anything but a regular file.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0;
    if (!ok)
        error = QStringLiteral("not a regular file");
    // write() may take only part of the bytes: if 4096 of 10000 are taken, the next pass goes on
    // at offset 4096 with 5904 left. An interrupted call is repeated from the same offset.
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
        // The descriptor is closed on failure too, but an error set earlier is kept.
        ok = false;
        error = qt_error_string(errno);
    }
    return ok;
}

bool RegularFile::entry(const QString &path, bool &regular, uint &owner_id)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    regular = S_ISREG(info.st_mode);
    owner_id = uint(info.st_uid);
    return true;
}

uint RegularFile::user_id()
{
    // The effective id is the one to compare with the owner that entry() gives, as files this
    // process creates normally belong to it.
    return uint(::geteuid());
}

QString RegularFile::state_directory()
{
    // An unset variable reads as an empty string and takes the fallback. The directory is only
    // named here, not created.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The variable must name an absolute directory to count.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state;
}
