#include "iomodule/ServiceLog.h"

#include "firmware/RegularFile.h"
#include "firmware/VersionBlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>

#include <iterator>

namespace {

// True when the file ends in the middle of a line (a write cut short by a
// crash); the next line then needs a line break in front of it.
bool ends_inside_line(const QString &path)
{
    QFile file(path);
    // A missing, unreadable or empty file needs no extra line break; append() finds out by its own
    // open whether it can write.
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    file.seek(file.size() - 1);
    // Preset to a line break, so that a failed read adds none.
    char last = '\n';
    file.getChar(&last);
    return last != '\n';
}

// A local QDateTime prints in ISO form without an offset, so the time is first converted to one
// with a fixed offset.
QString iso_time(const QDateTime &time)
{
    // With its offset written out, whatever the local zone.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

}  // namespace

ServiceLog::ServiceLog(const QString &path)
    : m_path(path)
{
}

QString ServiceLog::default_path()
{
    return RegularFile::state_directory() + QStringLiteral("/orvanetools/service.jsonl");
}

QJsonObject ServiceLog::parameter_values(const QStringList &texts)
{
    // Key i belongs to text i of the parameter list: "8000" at index 1 becomes "di_base": 8000.
    static const QLatin1String keys[] = {QLatin1String("ip"),      QLatin1String("di_base"),
                                         QLatin1String("mask"),    QLatin1String("do_base"),
                                         QLatin1String("gateway"), QLatin1String("ai_base"),
                                         QLatin1String("keep_time"), QLatin1String("ao_base")};
    QJsonObject object;
    // A short list leaves out the later keys, and texts beyond the eighth are ignored. An empty
    // number is recorded as 0, the value a save sends for it.
    for (int i = 0; i < texts.size() && i < int(std::size(keys)); ++i) {
        const bool address = i == 0 || i == 2 || i == 4;
        object.insert(keys[i], address ? QJsonValue(texts.at(i)) : QJsonValue(texts.at(i).toInt()));
    }
    return object;
}

QByteArray ServiceLog::line(const ServiceLogEntry &entry, const QDateTime &time, const QString &program)
{
    // QJsonObject keeps its keys sorted, so the order of the inserts does not show in the line.
    QJsonObject object;
    object.insert("time", iso_time(time));
    object.insert("program", program);
    object.insert("port", entry.port);
    object.insert("identity", entry.identity);
    object.insert("model", entry.model);
    object.insert("action", entry.action);
    object.insert("before", entry.before);
    object.insert("after", entry.after);
    object.insert("result", entry.result);
    object.insert("result_text", entry.result_text);
    if (!entry.module_state.isEmpty())
        object.insert("module_state", entry.module_state);
    if (!entry.image.isEmpty()) {
        object.insert("image", entry.image);
        object.insert("image_size", entry.image_size);
        object.insert("image_check16", entry.image_check16);
        object.insert("image_sha256", entry.image_sha256);
    }
    if (!entry.run.isEmpty())
        object.insert("run", entry.run);
    // The compact form has no line breaks and escapes those inside texts, so an entry stays on one
    // line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ServiceLogEntry ServiceLog::update_entry(const UpdateOutcome &outcome, const QString &port)
{
    const auto version = [](const QByteArray &block) {
        return QJsonObject{{"version", VersionBlock(block).summary()}};
    };
    ServiceLogEntry entry;
    entry.port = port;
    entry.identity = outcome.identity;
    entry.model = QString::fromLocal8Bit(outcome.module_model);
    entry.action = QStringLiteral("update");
    // Without a block the value stays null, which tells an unknown version from one with an empty
    // text.
    if (!outcome.module_block.isEmpty())
        entry.before = version(outcome.module_block);
    if (!outcome.image_block.isEmpty())
        entry.after = version(outcome.image_block);
    entry.result = outcome.code;
    entry.result_text = outcome.text;
    entry.module_state = UpdateOutcome::state_name(outcome.state);
    return entry;
}

bool ServiceLog::append(const ServiceLogEntry &entry)
{
    if (m_path.isEmpty())
        return true;
    // Stamped before the lock is taken, so a thread that has to wait keeps its own time, and
    // neighbouring lines may stand slightly out of time order.
    QByteArray bytes = line(entry, QDateTime::currentDateTime(), QCoreApplication::applicationName()) + '\n';
    // Held from the look at the file's end to the write, so no other thread using this object can
    // append in between; it also guards m_warned.
    QMutexLocker locker(&m_lock);
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        warn_once(QStringLiteral("cannot create its directory"));
        return false;
    }
    // The break travels in the same write as the line. The torn piece becomes a line of its own,
    // which read() can skip with a note.
    if (ends_inside_line(m_path))
        bytes.prepend('\n');
    QFile file(m_path);
    // Append mode puts the bytes at the end even if another program has written since the open,
    // and Unbuffered keeps QFile from holding them back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        warn_once(file.errorString());
        return false;
    }
    // One write call: the line lands whole or not at all beside other writers.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        warn_once(file.errorString());
        return false;
    }
    return true;
}

void ServiceLog::warn_once(const QString &why)
{
    // The flag is never cleared, so later failures stay silent even when their reason differs;
    // append() still returns false for them.
    if (m_warned)
        return;
    m_warned = true;
    qWarning().noquote() << QStringLiteral("warning: the service log %1 cannot be written (%2)").arg(m_path, why);
}

ServiceLog::Reading ServiceLog::read(const QString &path)
{
    Reading reading;
    QFile file(path);
    if (!file.exists())
        return reading;
    if (!file.open(QIODevice::ReadOnly)) {
        reading.error = file.errorString();
        return reading;
    }
    // Counts blank and skipped lines too, so the numbers in the notes match the file.
    int number = 0;
    while (!file.atEnd()) {
        // Bounded: a line without end in a huge file is skipped piecewise.
        // (readLine keeps one byte of its size for a terminating zero.)
        QByteArray text = file.readLine(max_line_bytes + 2);
        ++number;
        // A line of 65536 bytes plus its break fills the 65537 bytes readLine() can return here,
        // and passes. The same length without a break means the line is too long.
        if (text.size() > max_line_bytes && !text.endsWith('\n')) {
            // Reads on to the end of the long line, so its remainder is not taken for new lines
            // and it gets one number and one note.
            while (!file.atEnd() && !text.endsWith('\n'))
                text = file.readLine(max_line_bytes + 2);
            reading.notes << QStringLiteral("line %1 skipped: longer than %2 bytes").arg(number).arg(max_line_bytes);
            continue;
        }
        text = text.trimmed();
        if (text.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        // Valid JSON of another kind, such as "[1]", parses without an error and is turned away by
        // the second test.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            reading.notes << QStringLiteral("line %1 skipped: %2")
                                 .arg(number)
                                 .arg(error.error != QJsonParseError::NoError ? error.errorString()
                                                                              : QStringLiteral("not an object"));
            continue;
        }
        reading.entries << document.object();
    }
    return reading;
}

QByteArray ServiceLog::remembered_model(const QString &path, const QString &identity)
{
    if (path.isEmpty() || identity.isEmpty())
        return {};
    const Reading reading = read(path);
    for (auto entry = reading.entries.crbegin(); entry != reading.entries.crend(); ++entry) {
        const QString model = entry->value("model").toString();
        if (entry->value("identity").toString() == identity && entry->value("result").toInt(-1) == 0
            && !model.isEmpty())
            return model.toLocal8Bit();
    }
    return {};
}
