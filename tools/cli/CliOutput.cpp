#include "CliOutput.h"

#include "Console.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QThreadStorage>
#include <QtGlobal>

#include <atomic>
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
    if (thread_quiet)
        return;
    if (json_on)
        write_bytes(stderr, stderr_gone, (line_prefix_of_thread() + line).toUtf8() + '\n');
    else
        write_bytes(stdout, stdout_gone, (line_prefix_of_thread() + line).toUtf8() + '\n');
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
    write_bytes(stderr, stderr_gone, (line_prefix_of_thread() + line).toUtf8() + '\n');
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

void write_progress(const QByteArray &bytes)
{
    if (json_on)
        write_bytes(stderr, stderr_gone, bytes);
    else
        write_bytes(stdout, stdout_gone, bytes);
}

bool progress_is_terminal()
{
    return console::redraws_in_place(json_on ? stderr : stdout);
}

bool stdout_is_terminal()
{
    return console::redraws_in_place(stdout);
}

void show_debug_lines(bool show)
{
    debug_lines_shown = show;
    qInstallMessageHandler(message_handler);
}

void ignore_broken_pipes()
{
    console::prepare_streams();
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
