#include "app/AppInstanceLock.h"

#include "firmware/RegularFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLockFile>

namespace {
// How long a start waits for the lock before it gives up.
constexpr int lock_wait_ms = 100;

// The user's private runtime directory, or empty where there is none.
QString runtime_directory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QString();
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
    const QString problem = lock_file_problem(lock_path(), RegularFile::user_id());
    if (!problem.isEmpty()) {
        qWarning().noquote() << problem;
        return true;
    }
    if (m_lock->tryLock(lock_wait_ms))
        return false;
    // A lock file that names no holder (empty, or not written by a lock) is
    // no running copy, however young. A copy that holds the lock keeps its
    // file from being removed.
    qint64 holder = 0;
    QString host, program;
    if (m_lock->error() == QLockFile::LockFailedError && !m_lock->getLockInfo(&holder, &host, &program)
        && m_lock->removeStaleLockFile() && m_lock->tryLock(lock_wait_ms))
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
    return QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("%1-%2.lock").arg(name).arg(RegularFile::user_id()));
}

QString AppInstanceLock::lock_file_problem(const QString &path, uint user_id)
{
    bool regular = false;
    uint owner_id = 0;
    if (!RegularFile::entry(path, regular, owner_id))
        return QString();  // no lock file yet: the lock makes one
    if (!regular)
        return QStringLiteral("The lock file %1 is not a regular file; remove it to start the program.").arg(path);
    if (owner_id != user_id)
        return QStringLiteral("The lock file %1 belongs to another user (uid %2); remove it, or set "
                              "XDG_RUNTIME_DIR to a directory of your own, to start the program.")
            .arg(path)
            .arg(owner_id);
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
    if (!RegularFile::write(marker_path(), QCoreApplication::applicationName().toUtf8(), error))
        qDebug() << "cannot write" << marker_path() << error;
}
