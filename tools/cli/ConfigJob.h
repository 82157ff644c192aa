#pragma once

#include "PortBatch.h"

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
    QList<QStringList> loaded;  // load: the saved values, one list for each port

    // Serves every port, each given its own address when --ip-from asks for
    // it; the exit status of the batch.
    int run(const QStringList &ports, const PortBatch::Options &batch_options);

private:
    ServiceLogEntry configure_port(const QString &port, int index, const QString &address) const;
    int change(ModuleConnection &module, int index, const QString &address, ServiceLogEntry &entry) const;
    // The values a set or load would leave in the module; false with the
    // problem printed when the checks of the parameter page refuse them.
    bool planned_values(int index, const QString &address, QStringList &values) const;
    QString plan_text(const ServiceLogEntry &entry) const;
};
