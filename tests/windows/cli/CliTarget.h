#pragma once

// The command line a test drives: the Linux program of the build, or the
// Windows one under Wine. ORVANE_CLI names the program (default: the build's
// orvanetools-cli); ORVANE_CLI_RUNNER, when set, starts it (wine-run.sh),
// and its ports are then COM ports of the Wine prefix ORVANE_WINEPREFIX,
// each a link in the prefix's dosdevices/ to a simulator's pseudo-terminal.
// The same assertions thus hold for both programs.

#include "CliProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace cli_target {

inline QString runner()
{
    return qEnvironmentVariable("ORVANE_CLI_RUNNER");
}

inline bool is_windows()
{
    return !runner().isEmpty();
}

inline QString program()
{
    const QString named = qEnvironmentVariable("ORVANE_CLI");
    return named.isEmpty() ? cli_program() : named;
}

// A file as the program spells it: Wine maps the Linux root to drive Z:.
inline QString file_argument(const QString &path)
{
    if (!is_windows())
        return path;
    return "Z:" + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Every run in the one language the tests' texts are in: the Windows
// program otherwise takes the language of the Wine prefix's user.
inline void start(QProcess &process, const QStringList &arguments)
{
    const QStringList in_chinese = QStringList{"--lang", "zh"} + arguments;
    if (is_windows())
        process.start(runner(), QStringList{program()} + in_chinese);
    else
        process.start(program(), in_chinese);
}

// What the program printed, with Windows' line ends read as the lines they
// are.
inline CliRun finish_run(QProcess &process, int timeout_ms = 120000)
{
    CliRun run = ::finish(process, timeout_ms);
    run.out.replace("\r\n", "\n");
    run.err.replace("\r\n", "\n");
    return run;
}

inline CliRun run(const QStringList &arguments, int timeout_ms = 120000)
{
    QProcess process;
    start(process, arguments);
    return finish_run(process, timeout_ms);
}

// The prefix's folder of device links.
inline QString dosdevices()
{
    return QDir(qEnvironmentVariable("ORVANE_WINEPREFIX")).filePath("dosdevices");
}

}  // namespace cli_target

// The name the program opens a simulator's line by: its device path, or a
// COM port linked to it for as long as this object lives. Tests running at
// the same time share the prefix: a number is taken by creating its link,
// which fails when another test holds it.
class TargetPort
{
public:
    static constexpr int highest = 250;

    explicit TargetPort(const QString &device, int first_number = 3)
    {
        if (!cli_target::is_windows()) {
            m_name = device;
            return;
        }
        for (int number = first_number; number <= highest && m_name.isEmpty(); ++number) {
            const QString link = QDir(cli_target::dosdevices()).filePath(QStringLiteral("com%1").arg(number));
            if (QFile::link(device, link)) {
                m_link = link;
                m_name = QStringLiteral("COM%1").arg(number);
            }
        }
    }
    ~TargetPort()
    {
        if (!m_link.isEmpty())
            QFile::remove(m_link);
    }
    TargetPort(const TargetPort &) = delete;
    TargetPort &operator=(const TargetPort &) = delete;

    bool is_valid() const { return !m_name.isEmpty(); }
    QString name() const { return m_name; }

    // A port of this system that no module is behind.
    static QString absent()
    {
        return cli_target::is_windows() ? QStringLiteral("COM%1").arg(highest + 5) : QStringLiteral("/nonexistent/port");
    }

private:
    QString m_name;
    QString m_link;
};
