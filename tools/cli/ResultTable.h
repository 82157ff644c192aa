#pragma once

#include "iomodule/ServiceLog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The closing table of a command that served several modules: one row per
// port in the order given, as aligned text or as one JSON array.
namespace result_table {

// Aligned columns; every row as long as `header`. Control characters in a
// cell are shown as \xHH.
QString text(const QStringList &header, const QList<QStringList> &rows);

// The table of port, identity, model and result text.
QString summary(const QList<ServiceLogEntry> &entries);

// The entries' fields as JSON objects: port, identity, model, before, after,
// result, result_text, and module_state for an update.
QJsonArray json(const QList<ServiceLogEntry> &entries);

// The parameters that differ between two parameter objects, in short:
// "ip 10.0.0.7→10.0.0.9, keep_time 3000→5000"; empty when none does.
QString parameter_changes(const QJsonObject &before, const QJsonObject &after);

// The exit status of several results: 0 when all succeeded, else that of
// the first failed entry in the order given.
int first_failure(const QList<ServiceLogEntry> &entries);

// Appends every entry to the service log at `path` (none when empty).
void log_all(const QString &path, const QList<ServiceLogEntry> &entries);

}  // namespace result_table
