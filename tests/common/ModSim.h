#pragma once

// Test fixture around the simulated module `orvane-modsim`: starts it as a
// child process on its own pseudo-terminal, hands out the device path, reads
// its frame log and sends it control lines. Every instance logs into its own
// temporary directory, so tests may run side by side. The simulator dies
// with the test; what it prints on its error output (a sanitizer's report)
// goes to a file beside the log, out of ctest's pipe, and is shown when the
// simulator is stopped.

#include "ChildProcess.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class ModSim
{
public:
    explicit ModSim(const QStringList &args = {}) : m_args(args) {}
    ~ModSim() { stop(); }

    ModSim(const ModSim &) = delete;
    ModSim &operator=(const ModSim &) = delete;

    // The simulator binary: $ORVANE_BIN_DIR/orvane-modsim.
    static QString program()
    {
        const QString dir = qEnvironmentVariable("ORVANE_BIN_DIR");
        return QDir(dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir).filePath("orvane-modsim");
    }

    // Starts the simulator and waits for the device path on its first line.
    bool start(int timeout_ms = 5000)
    {
        if (!m_dir.isValid())
            return false;
        m_process.setProgram(program());
        m_process.setArguments(m_args + QStringList{"--log", log_path()});
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.setStandardErrorFile(error_path(), QIODevice::Append);
        m_process.start();
        m_started = true;
        if (!m_process.waitForStarted(timeout_ms))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            const int left = timeout_ms - int(clock.elapsed());
            if (left <= 0 || m_process.state() != QProcess::Running)
                return false;
            m_process.waitForReadyRead(left);
        }
        m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return !m_device.isEmpty();
    }

    QString device() const { return m_device; }
    QString log_path() const { return m_dir.filePath("modsim.log"); }
    QString error_path() const { return m_dir.filePath("modsim.err"); }
    QProcess &process() { return m_process; }
    bool is_running() const { return m_process.state() == QProcess::Running; }

    QStringList log_lines() const
    {
        QFile file(log_path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                lines << QString::fromLatin1(line);
        return lines;
    }

    // Lines starting with `prefix` (for example "in 00 02" or "out").
    QStringList log_lines(const QString &prefix) const
    {
        QStringList matching;
        for (const QString &line : log_lines())
            if (line.startsWith(prefix))
                matching << line;
        return matching;
    }

    // Payloads received that start with `prefix` (hex, for example "0D 04").
    QStringList received(const QString &prefix) const
    {
        QStringList payloads;
        for (const QString &line : log_lines("in " + prefix))
            payloads << line.mid(3);
        return payloads;
    }

    // Keeps the event loop running until `count` lines start with the prefix.
    bool wait_for_log(const QString &line_prefix, int timeout_ms, int count = 1)
    {
        return wait_until([&] { return log_lines(line_prefix).size() >= count; }, timeout_ms);
    }

    // One control line on the simulator's stdin ("set status ip=10.0.0.1",
    // "set model PX30-8TC", "send 09", "hangup", "quit").
    void control(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        m_process.waitForBytesWritten(1000);
    }

    // Waits for the simulator to end on its own (after a hang-up fault).
    bool wait_for_exit(int timeout_ms)
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeout_ms);
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(3000))
                m_process.end();
        }
        if (m_started) {
            m_started = false;
            show_errors();
        }
    }

private:
    // The simulator prints nothing there when all is well.
    void show_errors()
    {
        QFile file(error_path());
        if (file.open(QIODevice::ReadOnly) && file.size() > 0)
            qInfo().noquote() << "orvane-modsim wrote:\n" << QString::fromLocal8Bit(file.readAll());
    }

    QStringList m_args;
    QTemporaryDir m_dir;
    ChildProcess m_process;
    bool m_started = false;  // errors not yet shown
    QString m_device;
};
