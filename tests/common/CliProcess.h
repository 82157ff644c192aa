#pragma once

// Runs orvanetools-cli (or another program of the build) as a child process
// and keeps its exit status and everything it printed. The program dies with
// the test.

#include "ChildProcess.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct CliRun
{
    int exit_code = -1;  // -1 when it crashed or had to be killed
    QString out;
    QString err;
};

inline QString cli_program()
{
    return QDir(qEnvironmentVariable("ORVANE_BIN_DIR")).filePath("orvanetools-cli");
}

// Waits for a started process; one that outlives the limit is killed and
// reported with "timed out" on its error output.
inline CliRun finish(QProcess &process, int timeout_ms = 120000)
{
    CliRun run;
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        run.err = "timed out";
        return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

struct CliOptions
{
    int timeout_ms = 120000;
    QString locale;  // when given, replaces the locale settings of the environment
    QString program = cli_program();

    static CliOptions limit(int timeout_ms)
    {
        CliOptions options;
        options.timeout_ms = timeout_ms;
        return options;
    }
    static CliOptions in_locale(const QString &locale)
    {
        CliOptions options;
        options.locale = locale;
        return options;
    }
    static CliOptions of_program(const QString &program)
    {
        CliOptions options;
        options.program = program;
        return options;
    }
};

inline CliRun run_cli(const QStringList &arguments, const CliOptions &options = {})
{
    ChildProcess process;
    if (!options.locale.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("LANG"), options.locale);
        process.setProcessEnvironment(environment);
    }
    process.start(options.program, arguments);
    return finish(process, options.timeout_ms);
}
