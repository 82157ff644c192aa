#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

struct ConnectionOptions;

// An adapter's configuration as JSON: read from a module, saved to a file
// (config save) and read back from one (config load). Each function prints
// its own failure and returns the tool's exit status.
namespace saved_configuration {

// Reads one port's identity, model and eight parameters (show and save).
int read_module(const QString &port, int answer_timeout_ms, QJsonObject &configuration);

// config save: every port read at once; the file (or stdout) gets one
// object, or an array of them for several ports, and only when every port
// was read: a file short of a port would be loaded into the wrong modules.
int save(const ConnectionOptions &options, const QString &to);

// config load FILE: the saved objects, one for every port or one for each
// port in order, checked before any port is touched: each must be of an
// adapter and pass the parameter page's checks. `loaded` gets one list of
// values for each port.
int load(const QString &path, int port_count, QList<QStringList> &loaded);

}  // namespace saved_configuration
