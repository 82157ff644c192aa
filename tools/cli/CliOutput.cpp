#include "CliOutput.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace {

bool debug_lines_shown = false;
thread_local QString line_prefix;

void message_handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg && !debug_lines_shown)
        return;
    const QByteArray bytes = message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void write_line(std::FILE *stream, const QString &line)
{
    // One write per line: lines of threads printing side by side stay whole.
    const QByteArray bytes = (line_prefix + line).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

namespace cli_output {

void print(const QString &line)
{
    write_line(stdout, line);
}

void print_error(const QString &line)
{
    write_line(stderr, line);
}

void set_thread_prefix(const QString &prefix)
{
    line_prefix = prefix;
}

bool stdout_is_terminal()
{
    return isatty(fileno(stdout)) == 1;
}

void show_debug_lines(bool show)
{
    debug_lines_shown = show;
    qInstallMessageHandler(message_handler);
}

}  // namespace cli_output
