#include "app/AppInstanceLock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How long a start waits for the lock before it gives up.
constexpr int lock_wait_ms = 100;

// The user's private runtime directory, or empty where there is none.
QString runtime_directory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QString();
}

// Writes `content` to the regular file at `path`, never through a symbolic
// link (which could point at any file of the user) and never blocking on a
// FIFO put there. A link in the file's place is replaced by a regular file.
bool write_regular_file(const QString &path, const QByteArray &content, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(name.constData(), flags, 0644);
    if (fd < 0 && errno == ELOOP && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), flags | O_EXCL, 0644);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0;
    if (!ok)
        error = QStringLiteral("not a regular file");
    for (qint64 done = 0; ok && done < content.size();) {
        const ssize_t written = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (!ok)
            error = QString::fromLocal8Bit(std::strerror(errno));
        done += written;
    }
    ::close(fd);
    return ok;
}
}  // namespace

AppInstanceLock::AppInstanceLock()
    : m_lock(std::make_unique<QLockFile>(lock_path()))
{
    write_marker();
}

AppInstanceLock::~AppInstanceLock()
{
    qDebug() << "myapplock quit";
    m_lock->unlock();
}

bool AppInstanceLock::alreadyRunning()
{
    // A lock file someone else put in the shared directory says nothing about
    // this user's copies: say what is wrong instead of "already running".
    const QString problem = lock_file_problem(lock_path(), uint(::geteuid()));
    if (!problem.isEmpty()) {
        qWarning().noquote() << problem;
        return true;
    }
    if (m_lock->tryLock(lock_wait_ms))
        return false;
    if (m_lock->error() == QLockFile::LockFailedError)
        qDebug() << "The program has been opened!";
    else
        qWarning() << "cannot create the lock file" << lock_path();
    return true;
}

QString AppInstanceLock::lock_path()
{
    const QString name = QCoreApplication::applicationName();
    const QString runtime = runtime_directory();
    if (!runtime.isEmpty())
        return QDir(runtime).absoluteFilePath(name + QStringLiteral(".lock"));
    // The temporary directory is shared by every user of the machine: the
    // user id keeps each user's lock apart.
    return QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("%1-%2.lock").arg(name).arg(uint(::geteuid())));
}

QString AppInstanceLock::lock_file_problem(const QString &path, uint user_id)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();  // no lock file yet: the lock makes one
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("The lock file %1 is not a regular file; remove it to start the program.").arg(path);
    if (info.st_uid != user_id)
        return QStringLiteral("The lock file %1 belongs to another user (uid %2); remove it, or set "
                              "XDG_RUNTIME_DIR to a directory of your own, to start the program.")
            .arg(path)
            .arg(uint(info.st_uid));
    return QString();
}

QString AppInstanceLock::marker_path()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/appname");
}

// Rewritten at every start; a directory that cannot be written does not stop
// the program.
void AppInstanceLock::write_marker()
{
    QString error;
    if (!write_regular_file(marker_path(), QCoreApplication::applicationName().toUtf8(), error))
        qDebug() << "cannot write" << marker_path() << error;
}
