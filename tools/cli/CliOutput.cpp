#include "CliOutput.h"

#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

bool debug_lines_shown = false;
thread_local QString line_prefix;

// Set once a stream refused a write (its reader has gone); nothing more is
// written to it.
// Threads of several ports print side by side.
std::atomic<bool> stdout_gone{false};
std::atomic<bool> stderr_gone{false};

// One write per line: lines of threads printing side by side stay whole.
void write_bytes(std::FILE *stream, std::atomic<bool> &gone, const QByteArray &bytes)
{
    if (gone)
        return;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    if (written != size_t(bytes.size()) || std::fflush(stream) != 0) {
        gone = true;
        std::clearerr(stream);
    }
}

void message_handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg && !debug_lines_shown)
        return;
    write_bytes(stderr, stderr_gone, message.toUtf8() + '\n');
}

bool is_control(QChar c)
{
    const ushort code = c.unicode();
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace

namespace cli_output {

void print(const QString &line)
{
    write_bytes(stdout, stdout_gone, (line_prefix + line).toUtf8() + '\n');
}

void print_error(const QString &line)
{
    write_bytes(stderr, stderr_gone, (line_prefix + line).toUtf8() + '\n');
}

void write_stdout(const QByteArray &bytes)
{
    write_bytes(stdout, stdout_gone, bytes);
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

void ignore_broken_pipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

QString module_text(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (is_control(c))
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString module_text(const QByteArray &local_8bit)
{
    return module_text(QString::fromLocal8Bit(local_8bit));
}

}  // namespace cli_output
