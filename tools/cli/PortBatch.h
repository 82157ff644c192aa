#pragma once

#include "iomodule/ServiceLog.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <functional>

class QCommandLineParser;

// How a command that changes modules serves its ports: all at once (or at
// most --jobs at a time), each port's record written to the service log as
// soon as that port ends, and a closing table (text, or with --json the one
// JSON array) once every port has ended.
class PortBatch
{
public:
    struct Options
    {
        int jobs = 0;          // ports served at once; 0: all
        bool quiet = false;    // only the closing table
        bool json = false;
        bool dry_run = false;  // nothing is changed, and nothing logged
        QString log_path;      // empty: no service log
    };

    // The work for the port of `index`, in that port's own thread.
    using PortWork = std::function<ServiceLogEntry(int index)>;
    // The closing table as text; the port, identity, model and result
    // columns when none is given.
    using TextTable = std::function<QString(const QList<ServiceLogEntry> &entries)>;

    // --jobs, --quiet, --json, --service-log, --no-service-log and, where the
    // command can plan without acting, --dry-run.
    static void add_options(QCommandLineParser &parser, bool dry_run);
    // False (with the message printed) when --jobs is no positive number.
    static bool read_options(const QCommandLineParser &parser, Options &options);

    PortBatch(const QStringList &ports, const Options &options);

    // Serves every port and prints the table (several ports, --quiet or a dry
    // run; always with --json). Returns 0 when every port succeeded, else the
    // status of the first port in the order given that failed.
    int run(const PortWork &work, const TextTable &table = {});

    // The entries of the last run, in the order of the ports.
    const QList<ServiceLogEntry> &entries() const { return m_entries; }

    // Ports the command leaves out (update --all), each named with why as it
    // was left out: in the JSON array after the ports served (marked
    // "skipped"), and neither served, logged nor counted in the exit status.
    void set_skipped(const QList<ServiceLogEntry> &skipped) { m_skipped = skipped; }
    // The JSON array of `skipped` alone, each marked "skipped".
    static QJsonArray skipped_json(const QList<ServiceLogEntry> &skipped);

private:
    void print_table(const TextTable &table) const;

    QStringList m_ports;
    Options m_options;
    QList<ServiceLogEntry> m_entries;
    QList<ServiceLogEntry> m_skipped;
};
