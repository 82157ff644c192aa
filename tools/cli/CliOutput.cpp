#include "CliOutput.h"

#include "ExitStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

bool debug_lines_shown = false;
std::atomic<bool> json_on{false};
std::atomic<bool> json_done{false};
QMutex last_error_lock;
QString last_error_line;
thread_local QString line_prefix;
thread_local bool thread_quiet = false;

// Set once a stream refused a write (its reader has gone); nothing more is
// written to it.
// Threads of several ports print side by side.
std::atomic<bool> stdout_gone{false};
std::atomic<bool> stderr_gone{false};
// Why standard output lost bytes (errno), 0 while it lost none. A reader
// that has gone (EPIPE) asked for no more and is no loss.
std::atomic<int> stdout_error{0};

void note_stdout_error(int error)
{
    int none = 0;
    if (error != 0 && error != EPIPE)
        stdout_error.compare_exchange_strong(none, error);
}

// One write per line: lines of threads printing side by side stay whole.
void write_bytes(std::FILE *stream, std::atomic<bool> &gone, const QByteArray &bytes)
{
    if (gone)
        return;
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    if (written != size_t(bytes.size()) || std::fflush(stream) != 0) {
        gone = true;
        if (stream == stdout)
            note_stdout_error(errno == 0 ? EIO : errno);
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
    if (thread_quiet)
        return;
    if (json_on)
        write_bytes(stderr, stderr_gone, (line_prefix + line).toUtf8() + '\n');
    else
        write_bytes(stdout, stdout_gone, (line_prefix + line).toUtf8() + '\n');
}

void use_json_output(bool on)
{
    json_on = on;
}

bool json_output()
{
    return json_on;
}

void print_json(const QJsonValue &document)
{
    QByteArray text;
    if (document.isArray())
        text = QJsonDocument(document.toArray()).toJson(QJsonDocument::Compact);
    else if (document.isObject())
        text = QJsonDocument(document.toObject()).toJson(QJsonDocument::Compact);
    else  // a bare value: wrapped, then unwrapped, as QJsonDocument holds only containers
        text = QJsonDocument(QJsonArray{document}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    write_bytes(stdout, stdout_gone, text + '\n');
    json_done = true;
}

bool json_printed()
{
    return json_done;
}

QString last_error()
{
    QMutexLocker lock(&last_error_lock);
    return last_error_line;
}

void print_error(const QString &line)
{
    {
        QMutexLocker lock(&last_error_lock);
        last_error_line = line;
    }
    if (thread_quiet)
        return;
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

void set_thread_quiet(bool quiet)
{
    thread_quiet = quiet;
}

void write_progress(const QByteArray &bytes)
{
    if (json_on)
        write_bytes(stderr, stderr_gone, bytes);
    else
        write_bytes(stdout, stdout_gone, bytes);
}

bool progress_is_terminal()
{
    return isatty(fileno(json_on ? stderr : stdout)) == 1;
}

bool stdout_is_terminal()
{
    return isatty(fileno(stdout)) == 1;
}

int finish_output(int status)
{
    // A file system over the network may report a lost write only when a
    // descriptor of the file is closed: a copy of it is.
    std::fflush(stdout);
    const int fd = fileno(stdout);
    const int copy = fd >= 0 ? ::dup(fd) : -1;
    if (copy >= 0 && ::close(copy) != 0)
        note_stdout_error(errno);
    const int error = stdout_error.load();
    if (error == 0)
        return status;
    print_error(QStringLiteral("standard output could not be written whole (%1); what it holds is incomplete")
                    .arg(qt_error_string(error)));
    return status == exit_status::success ? exit_status::output_failed : status;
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
