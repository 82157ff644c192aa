#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

#include <unistd.h>
#include <vector>

// A private copy of the window program under a name of its own, so that its
// lock file and marker file meet no other test and no running instance. Runs
// offscreen; the lock goes to a private runtime directory (or, without one,
// to a private temporary directory).
class ProgramCopy
{
public:
    explicit ProgramCopy(const QString &base_name = QStringLiteral("orvanetools-test"))
        : m_name(base_name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        QDir().mkpath(program_dir());
        QDir().mkpath(runtime_dir());
        QDir().mkpath(temp_dir());
        QFile::copy(qEnvironmentVariable("ORVANE_BIN_DIR") + QStringLiteral("/orvanetools"), program_path());
        QFile::setPermissions(program_path(), QFile::permissions(program_path()) | QFile::ExeOwner);
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir());
        m_env.insert(QStringLiteral("TMPDIR"), temp_dir());
    }
    ~ProgramCopy()
    {
        for (auto &process : m_processes) {
            process->kill();
            process->waitForFinished(5000);
        }
        for (const QString &dir : {program_dir(), runtime_dir()})
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ProgramCopy(const ProgramCopy &) = delete;
    ProgramCopy &operator=(const ProgramCopy &) = delete;

    bool valid() const { return m_root.isValid() && QFile::exists(program_path()); }
    QString name() const { return m_name; }
    QString program_dir() const { return m_root.filePath(QStringLiteral("program")); }
    QString program_path() const { return program_dir() + QLatin1Char('/') + m_name; }
    QString runtime_dir() const { return m_root.filePath(QStringLiteral("runtime")); }
    QString temp_dir() const { return m_root.filePath(QStringLiteral("tmp")); }
    QString marker_path() const { return program_dir() + QStringLiteral("/appname"); }
    QString lock_path() const
    {
        if (m_env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            return runtime_dir() + QLatin1Char('/') + m_name + QStringLiteral(".lock");
        // The shared temporary directory: the user id keeps users apart.
        return temp_dir() + QLatin1Char('/') + m_name + QStringLiteral("-%1.lock").arg(uint(::geteuid()));
    }
    // Process id recorded in the lock file, 0 when there is none.
    qint64 lock_owner() const
    {
        QFile lock(lock_path());
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        return lock.readLine().trimmed().toLongLong();
    }

    void without_runtime_dir() { m_env.remove(QStringLiteral("XDG_RUNTIME_DIR")); }

    // As started from a console with no graphical session at all.
    void without_display()
    {
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QT_QUICK_BACKEND"})
            m_env.remove(QString::fromLatin1(name));
    }

    // Starts the program; the copy keeps the process and kills it at the end.
    QProcess *start(const QStringList &arguments = {})
    {
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess *process = m_processes.back().get();
        process->setProcessEnvironment(m_env);
        process->setProgram(program_path());
        process->setArguments(arguments);
        process->start();
        process->waitForStarted(5000);
        return process;
    }

private:
    QTemporaryDir m_root;
    QString m_name;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
