#pragma once

#include "PortBatch.h"
#include "SavedConfiguration.h"

#include "iomodule/ServiceLog.h"

#include <QList>
#include <QString>
#include <QStringList>

class ModuleConnection;
class QCommandLineParser;

// A change of adapters' parameters (config set, restore or load) and how it
// is served on each port: the values read first, the planned ones checked,
// the parameter command sent and the values read again.
class ConfigJob
{
public:
    QString action;  // "set", "restore" or "load"
    const QCommandLineParser *parser = nullptr;
    int answer_timeout_ms = 3000;
    bool print_values = true;  // the values the module holds afterwards, as text
    bool dry_run = false;
    saved_configuration::Loaded loaded;  // load: the file's configurations
    QString load_file;                   // and its name

    // Serves every port, each given its own address when --ip-from asks for
    // it; the exit status of the batch.
    int run(const QStringList &ports, const PortBatch::Options &batch_options);

    // load: the saved values the port of `index` gets (before its module has
    // told its identity, where the file names identities: those read first).
    QStringList saved_values(int index) const;

private:
    // load: says which configuration goes to which port; where the file
    // names identities, reads every port's first and refuses, before anything
    // is sent, a module whose identity the file does not name.
    int match_saved_configurations(const QStringList &ports, int jobs);
    // The identities of the ports' modules, read at once; empty for a port
    // whose module did not tell it.
    QStringList read_identities(const QStringList &ports, int jobs) const;
    // The configuration for the port of `index`, whose module told
    // `identity`; -1 (with the message printed) when the file has none for it.
    int saved_object(int index, const QString &identity) const;
    ServiceLogEntry configure_port(const QString &port, int index, const QString &address) const;
    int change(ModuleConnection &module, int index, const QString &address, ServiceLogEntry &entry) const;
    // The values a set or load would leave in the module; with the problem
    // printed, 64 when the checks of the parameter page refuse them, 13 when
    // the file has no configuration for the module.
    int planned_values(int index, const QString &identity, const QString &address, QStringList &values) const;
    QString plan_text(const ServiceLogEntry &entry) const;

    QList<int> m_object_of_port;  // load by identity: the configuration read for each port, -1 for none
};
