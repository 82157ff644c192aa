#include "app/AppInstanceLock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLockFile>

namespace {
// How long a start waits for the lock before it gives up.
constexpr int lock_wait_ms = 100;

// The shared temporary directory of Unix systems would make the lock one per
// machine; the runtime directory belongs to the user alone.
QString lock_directory()
{
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
#endif
    return QDir::tempPath();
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
    return QDir(lock_directory()).absoluteFilePath(QCoreApplication::applicationName() + QStringLiteral(".lock"));
}

QString AppInstanceLock::marker_path()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/appname");
}

// Rewritten at every start; a directory that cannot be written does not stop
// the program.
void AppInstanceLock::write_marker()
{
    QFile marker(marker_path());
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "cannot write" << marker.fileName() << marker.errorString();
        return;
    }
    marker.write(QCoreApplication::applicationName().toUtf8());
}
