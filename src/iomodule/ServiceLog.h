#pragma once

#include "firmware/UpdateOutcome.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

// What one state-changing command did to one module: a line of the service
// log, and a row of the command line's result tables.
struct ServiceLogEntry
{
    QString port;
    QString identity;
    QString model;
    QString action;     // "update", "config set", "config restore", "restart", "calibrate"
    QJsonValue before;  // versions for an update, the parameter set for a config change
    QJsonValue after;
    int result = -1;    // 0 success, else the command's exit status
    QString result_text;
    QString module_state;  // an update's: what the module runs now (UpdateOutcome::state_name)
    // An update's image: its name as given, size, check value and SHA-256
    // (hex); none when `image` is empty.
    QString image;
    qint64 image_size = 0;
    int image_check16 = 0;
    QString image_sha256;
    QString run;        // the same for every line of one command run; none when empty
};

// The record of what was done to which module: one JSON object a line in
// $XDG_STATE_HOME/orvanetools/service.jsonl (~/.local/state/... without the
// variable), written by the window and the command line alike.
//
// Each line goes out in one append-mode write and is flushed at once, so
// lines of programs writing side by side never interleave; a line torn by a
// crash is closed before the next one, so it never spoils a good line. A log
// that cannot be written gives one warning and never fails the command.
class ServiceLog
{
public:
    static constexpr int max_line_bytes = 64 * 1024;  // longer lines are damaged, not read

    // An empty path writes nothing.
    explicit ServiceLog(const QString &path = default_path());

    static QString default_path();
    QString path() const { return m_path; }

    // Appends `entry` stamped with the current time and this program's name.
    // False when the line could not be written (warned about once).
    bool append(const ServiceLogEntry &entry);

    // An adapter's eight parameters (in the order of the parameter list) as
    // the object a config line records: addresses as texts, numbers as numbers.
    static QJsonObject parameter_values(const QStringList &texts);

    // The entry of an update on `port` from its outcome: the identity and
    // model learnt, the version before (when the module told it) and the
    // image's version after, also when the update failed, the code, its
    // text and the module's state. The window and the command line log
    // every update through it.
    static ServiceLogEntry update_entry(const UpdateOutcome &outcome, const QString &port);

    // The JSON text of one line, without its line break.
    static QByteArray line(const ServiceLogEntry &entry, const QDateTime &time, const QString &program);

    struct Reading
    {
        QList<QJsonObject> entries;  // oldest first
        QStringList notes;           // one per damaged line: its number and why
        QString error;               // the file could not be read (a missing file is no error)
    };
    static Reading read(const QString &path);

    // The model recorded for the module `identity` by its newest successful
    // line in the log at `path` (an update, a configuration, a calibration:
    // each names the model the module told); empty when none does.
    static QByteArray remembered_model(const QString &path, const QString &identity);

private:
    void warn_once(const QString &why);

    QString m_path;
    QMutex m_lock;  // one line at a time from this program's threads
    bool m_warned = false;
};
