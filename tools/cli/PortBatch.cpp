#include "PortBatch.h"

#include "CliOutput.h"
#include "ResultTable.h"
#include "ServiceLogOptions.h"
#include "link/ParallelPorts.h"

#include <QCommandLineParser>
#include <QJsonObject>

#include <vector>

void PortBatch::add_options(QCommandLineParser &parser, bool dry_run)
{
    parser.addOption({"jobs", "Serve at most N ports at once (default: all of them).", "N"});
    parser.addOption({"quiet", "Print only the closing table."});
    parser.addOption({"json", "Print the closing table as one JSON array, an object per port (also for one "
                              "port); every other line goes to stderr."});
    if (dry_run)
        parser.addOption({"dry-run", "Connect, identify and print what would be done to each module; send "
                                     "nothing that changes one. Exit status 0 when every step would be tried."});
    service_log_options::add(parser);
}

bool PortBatch::read_options(const QCommandLineParser &parser, Options &options)
{
    if (parser.isSet("jobs")) {
        bool ok = false;
        options.jobs = parser.value("jobs").toInt(&ok);
        if (!ok || options.jobs <= 0) {
            cli_output::print_error("--jobs needs a positive number of ports");
            return false;
        }
    }
    options.quiet = parser.isSet("quiet");
    options.json = parser.isSet("json");
    // optionNames() lists just the options given, so this also works for a command that never
    // registered --dry-run, where isSet() would print a warning.
    options.dry_run = parser.optionNames().contains("dry-run");
    options.log_path = options.dry_run ? QString() : service_log_options::path(parser);
    return true;
}

PortBatch::PortBatch(const QStringList &ports, const Options &options)
    : m_ports(ports)
    , m_options(options)
{
}

int PortBatch::run(const PortWork &work, const TextTable &table)
{
    const bool several = m_ports.size() > 1;
    ServiceLog log(m_options.log_path);
    // Sized before the threads start: each job writes its own element, so the vector never grows
    // and needs no lock.
    std::vector<ServiceLogEntry> results(size_t(m_ports.size()));
    ParallelPorts::run(
        m_ports.size(),
        [&](int index) {
            const QString &port = m_ports.at(index);
            if (several)
                cli_output::set_thread_prefix(port + ": ");
            // Prefix and quiet are set inside the job because they belong to the thread that
            // prints.
            cli_output::set_thread_quiet(m_options.quiet);
            ServiceLogEntry entry = work(index);
            entry.run = service_log_options::run_id();
            // Written as this port ends: a run cut short keeps what is done.
            log.append(entry);
            results[size_t(index)] = entry;
        },
        m_options.jobs);
    m_entries = QList<ServiceLogEntry>(results.begin(), results.end());
    if (m_options.json || several || m_options.quiet || m_options.dry_run)
        print_table(table);
    return result_table::first_failure(m_entries);
}

void PortBatch::print_table(const TextTable &table) const
{
    if (m_options.json) {
        QJsonArray rows = result_table::json(m_entries);
        for (const QJsonValue &row : skipped_json(m_skipped))
            rows.append(row);
        cli_output::print_json(rows);
        return;
    }
    cli_output::print(table ? table(m_entries) : result_table::summary(m_entries));
}

QJsonArray PortBatch::skipped_json(const QList<ServiceLogEntry> &skipped)
{
    QJsonArray rows;
    for (const QJsonValue &row : result_table::json(skipped)) {
        QJsonObject object = row.toObject();
        object.insert("skipped", true);
        rows.append(object);
    }
    return rows;
}
