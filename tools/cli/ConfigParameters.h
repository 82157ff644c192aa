#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// The eight parameters of an adapter as the config command knows them: each
// one's option, JSON key and caption, in the order of the parameter list,
// and the ways the command reads, prints and records them.
namespace config_parameters {

// --ip, --di-base, ... --ao-base, each taking a VALUE for config set.
void add_options(QCommandLineParser &parser);

// The current values with the given options laid over them; false when no
// option was given.
bool overlay_options(const QCommandLineParser &parser, QStringList &values);

// "IP地址: 192.168.2.100" and so on, one line for each parameter.
void print(const QStringList &values);

// The values under their JSON keys.
QJsonObject values_object(const QStringList &values);

// What config show --json prints and config save writes: the port, the
// module's identity and model, and its eight parameters.
QJsonObject configuration_object(const QString &port, const QString &identity, const QString &model,
                                 const QStringList &values);

// A saved configuration's eight parameters as the texts the parameter
// command takes; empty with `problem` set when one is missing or no text
// or whole number.
QStringList values_of(const QJsonObject &saved, QString &problem);

}  // namespace config_parameters
