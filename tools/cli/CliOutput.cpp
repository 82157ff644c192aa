#include "CliOutput.h"

#include "Console.h"
#include "ExitStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QThreadStorage>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

bool debug_lines_shown = false;
std::atomic<bool> json_on{false};
std::atomic<bool> json_done{false};
QMutex last_error_lock;
QString last_error_line;
// QThreadStorage rather than a thread_local QString: MinGW's thread_local
// objects with destructors corrupt the heap when their threads end.
QThreadStorage<QString> line_prefixes;
QString line_prefix_of_thread()
{
    return line_prefixes.hasLocalData() ? line_prefixes.localData() : QString();
}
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

bool is_control(QChar c)
{
    const ushort code = c.unicode();
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// The marks and embeddings that reorder the text around them on a terminal:
// a version text could make a line read backwards.
bool is_bidirectional_control(QChar c)
{
    const ushort code = c.unicode();
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

// Line and paragraph separators end a line on some terminals.
bool is_separator(QChar c)
{
    return c.unicode() == 0x2028 || c.unicode() == 0x2029;
}

QString shown_code(QChar c)
{
    return c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                               : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
}

// Every character that could steer the terminal shown as its code; the
// program's own line breaks (and tabs) kept where `keep_breaks` says so.
QString shown_text(const QString &text, bool keep_breaks)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const bool own_break = keep_breaks && (c == QLatin1Char('\n') || c == QLatin1Char('\t'));
        if (!own_break && (is_control(c) || is_bidirectional_control(c) || is_separator(c)))
            shown += shown_code(c);
        else
            shown += c;
    }
    return shown;
}

// JSON escapes the C0 controls itself; the C1 controls (U+009B is a CSI),
// the bidirectional ones and the separators it leaves raw.
QByteArray escaped_json(const QByteArray &json)
{
    const QString text = QString::fromUtf8(json);
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if ((c.unicode() >= 0x7F && c.unicode() <= 0x9F) || is_bidirectional_control(c) || is_separator(c))
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped.toUtf8();
}

void message_handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg && !debug_lines_shown)
        return;
    write_bytes(stderr, stderr_gone, shown_text(message, true).toUtf8() + '\n');
}


}  // namespace

namespace cli_output {

void print(const QString &line)
{
    if (thread_quiet)
        return;
    const QByteArray bytes = shown_text(line_prefix_of_thread() + line, true).toUtf8() + '\n';
    if (json_on)
        write_bytes(stderr, stderr_gone, bytes);
    else
        write_bytes(stdout, stdout_gone, bytes);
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
    write_bytes(stdout, stdout_gone, json_text(text) + '\n');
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
    write_bytes(stderr, stderr_gone, shown_text(line_prefix_of_thread() + line, true).toUtf8() + '\n');
}

void print_hint(const QString &line)
{
    if (!thread_quiet)
        write_bytes(stderr, stderr_gone, shown_text(line_prefix_of_thread() + line, true).toUtf8() + '\n');
}

void write_stdout(const QByteArray &bytes)
{
    write_bytes(stdout, stdout_gone, bytes);
}

void set_thread_prefix(const QString &prefix)
{
    line_prefixes.setLocalData(prefix);
}

void set_thread_quiet(bool quiet)
{
    thread_quiet = quiet;
}

// Bytes go out as given, without prefix or line end, and the quiet flag is not consulted.
void write_progress(const QByteArray &bytes)
{
    if (json_on)
        write_bytes(stderr, stderr_gone, bytes);
    else
        write_bytes(stdout, stdout_gone, bytes);
}

bool progress_is_terminal()
{
    // A terminal that cannot move its cursor gets the lines a file gets.
    return console::redraws_in_place(json_on ? stderr : stdout) && qEnvironmentVariable("TERM") != QLatin1String("dumb");
}

int progress_columns()
{
    return console::columns(json_on ? stderr : stdout);
}

int table_columns()
{
    return console::columns(stdout);
}

bool stdout_is_terminal()
{
    return console::redraws_in_place(stdout);
}

int finish_output(int status)
{
    // A file system over the network may report a lost write only when a
    // descriptor of the file is closed: a copy of it is.
    std::fflush(stdout);
    note_stdout_error(console::close_a_copy(stdout));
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
    // Installed even when `show` is false, since the handler is what holds debug lines back.
    qInstallMessageHandler(message_handler);
}

void ignore_broken_pipes()
{
    console::prepare_streams();
}

QString module_text(const QString &text)
{
    return shown_text(text, false);
}

QByteArray json_text(const QByteArray &json)
{
    return escaped_json(json);
}

QString module_text(const QByteArray &local_8bit)
{
    return module_text(QString::fromLocal8Bit(local_8bit));
}

}  // namespace cli_output
