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

// What config load takes from a saved file: the values of each object, in
// the file's order, and their identities when the file names one for every
// object (then each port gets the object of its module's identity).
struct Loaded
{
    QList<QStringList> values;
    QStringList identities;  // empty when the file names none, or holds one object for every port

    bool by_identity() const { return !identities.isEmpty(); }
    // The object for the port of `index` whose module told `identity`; -1
    // when the file names identities and not that one.
    int object_for(int index, const QString &identity) const;
};

// An identity as a key: without separators, in capitals.
QString identity_key(const QString &identity);

// config load FILE: the saved objects, one for every port or one for each
// port, checked before any port is touched: each must be of an adapter and
// pass the parameter page's checks, and a file that names identities must
// name them all.
int load(const QString &path, int port_count, Loaded &loaded);

}  // namespace saved_configuration
