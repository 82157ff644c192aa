#pragma once

// A program started by a test that never outlives the test. The kernel
// kills it when the test process ends, however it ends (an abort, a crash,
// ctest's time limit), so no server is left running and none keeps ctest's
// output pipe open; and it leads a process group of its own, so that end()
// also reaches what it started itself (socat serves every connection in a
// child of its own).

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QtGlobal>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

class ChildProcess : public QProcess
{
public:
    using QProcess::QProcess;
    ~ChildProcess() override { end(); }

    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Ends the program and its process group: SIGTERM, and SIGKILL for one
    // that has not ended within `grace_ms`.
    void end(int grace_ms = 3000)
    {
        if (state() == QProcess::NotRunning)
            return;
        const pid_t group = pid_t(processId());
        ::kill(-group, SIGTERM);
        if (!waitForFinished(grace_ms)) {
            ::kill(-group, SIGKILL);
            waitForFinished(grace_ms);
        }
    }

    // What a program wrote into `path` (its output, kept out of ctest's
    // pipe), shown when the test function failed: the reason for a server
    // that would not listen or a sanitizer's report is often in it.
    static void show_output_on_failure(const QString &program, const QString &path)
    {
        if (!QTest::currentTestFailed())
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray text = file.readAll();
        if (!text.trimmed().isEmpty())
            qInfo().noquote() << program << "wrote:\n" << QString::fromLocal8Bit(text);
    }

protected:
    // Runs in the child between fork and exec: only calls that are safe there.
    void setupChildProcess() override
    {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A test that ended before the line above leaves the child to init.
        if (::getppid() != m_test_pid)
            ::_exit(127);
    }

private:
    const pid_t m_test_pid = ::getpid();
};
