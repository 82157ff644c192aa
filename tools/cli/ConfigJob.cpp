/*
 * Carries out config set, restore and load on a list of ports. run() first matches saved
 * configurations to ports (load only), then makes the address plan, then lets PortBatch call
 * configure_port for the ports the plan did not fail on. configure_port opens the module, and
 * change() reads its values, plans new ones, sends the command and reads back, filling the entry's
 * before and after. The members are written only before the batch starts; the methods that serve a
 * port are const and just read them.
 */
#include "ConfigJob.h"

#include "AdapterAccess.h"
#include "AddressPlan.h"
#include "CliOutput.h"
#include "ConfigParameters.h"
#include "ExitStatus.h"
#include "ResultTable.h"
#include "SignalStop.h"
#include "link/ModuleConnection.h"
#include "link/ParallelPorts.h"

#include "iomodule/ParameterCommand.h"

#include <vector>

namespace {

// Reads the record into `values`; records them as the entry's before or after.
int read_values(ModuleConnection &module, QJsonValue &slot, QStringList &values)
{
    StatusRecord record;
    const int status = adapter_access::read_record(module, record);
    if (status == exit_status::success) {
        values = record.parameter_texts();
        slot = config_parameters::values_object(values);
    }
    return status;
}

}  // namespace

int ConfigJob::run(const QStringList &ports, const PortBatch::Options &batch_options)
{
    if (action == "load") {
        // Matching comes before the address plan, because the plan receives this object and
        // saved_values() can answer by identity only once m_object_of_port is filled.
        const int matched = match_saved_configurations(ports, batch_options.jobs);
        if (matched != exit_status::success)
            return matched;
    }
    AddressPlan plan;
    if (!plan.make(ports, *this, batch_options.jobs))
        return exit_status::usage;
    print_values = !batch_options.json;
    dry_run = batch_options.dry_run;
    PortBatch batch(ports, batch_options);
    return batch.run([&](int index) {
        // A port the plan failed on is not opened here; the entry kept for it is completed with
        // the action and returned.
        if (!plan.failed.contains(index))
            return configure_port(ports.at(index), index, plan.addresses.at(index));
        ServiceLogEntry entry = plan.failed.value(index);
        entry.action = "config " + action;
        return entry;
    });
}

ServiceLogEntry ConfigJob::configure_port(const QString &port, int index, const QString &address) const
{
    ServiceLogEntry entry;
    entry.port = port;
    entry.action = "config " + action;
    ModuleConnection module(port, answer_timeout_ms);
    SignalStop::stop_with_signals(module);
    QString model;
    entry.result = adapter_access::open(module, ModelList::Adapter, model);
    // Taken before the result is looked at, so that the entry of a failed port still carries what
    // the module told.
    entry.identity = module.identity();
    entry.model = model;
    if (entry.result == exit_status::success)
        entry.result = change(module, index, address, entry);
    module.close();
    entry.result_text = entry.result == exit_status::success && dry_run ? plan_text(entry)
                                                                        : exit_status::text(entry.result);
    return entry;
}

int ConfigJob::change(ModuleConnection &module, int index, const QString &address, ServiceLogEntry &entry) const
{
    QStringList values;
    int status = read_values(module, entry.before, values);
    if (status != exit_status::success)
        return status;
    // At this point values holds the module's current parameters; set and load turn it into the
    // planned ones, while restore passes it on as read.
    if (action != "restore") {
        status = planned_values(index, entry.identity, address, values);
        if (status != exit_status::success)
            return status;
        // In a dry run the entry's after is the plan; in a real run the second read below fills it
        // with what the module reports.
        if (dry_run)
            entry.after = config_parameters::values_object(values);
    }
    if (dry_run)
        return exit_status::success;
    status = adapter_access::send_parameter_command(
        module, action == "restore" ? ParameterCommand::Restore : ParameterCommand::Save, values);
    if (status != exit_status::success)
        return status;
    // What the module holds now.
    status = read_values(module, entry.after, values);
    if (status == exit_status::success && print_values && action != "restore")
        config_parameters::print(values);
    return status;
}

int ConfigJob::planned_values(int index, const QString &identity, const QString &address, QStringList &values) const
{
    if (action == "set") {
        // Works on the values just read, so a parameter without an option keeps what the module
        // holds; load replaces the whole list instead.
        config_parameters::overlay_options(*parser, values);
    } else {
        const int object = saved_object(index, identity);
        if (object < 0)
            return exit_status::model_mismatch;
        values = loaded.values.at(object);
    }
    // The planned address goes in last and so wins over the first value from either source; the
    // check below then sees the final list.
    if (!address.isEmpty())
        values[0] = address;
    const QString problem = ParameterCommand::problem(values);
    if (problem.isEmpty())
        return exit_status::success;
    cli_output::print_error(problem);
    return exit_status::usage;
}

QString ConfigJob::plan_text(const ServiceLogEntry &entry) const
{
    // Has to come first: a dry restore leaves the entry's after empty, so there is nothing to
    // compare.
    if (action == "restore")
        return QStringLiteral("would restore the factory settings");
    const QString changes = result_table::parameter_changes(entry.before.toObject(), entry.after.toObject());
    return QStringLiteral("would set ") + (changes.isEmpty() ? QStringLiteral("nothing new") : changes);
}

int ConfigJob::match_saved_configurations(const QStringList &ports, int jobs)
{
    if (!loaded.by_identity()) {
        if (ports.size() > 1)
            cli_output::print(loaded.values.size() == 1
                                  ? QStringLiteral("%1: one configuration for every port").arg(load_file)
                                  : QStringLiteral("%1 names no identities: its configurations go to the ports in "
                                                   "the order given").arg(load_file));
        return exit_status::success;
    }
    const QStringList identities = read_identities(ports, jobs);
    // Gets one element for each port, in port order: when the first port's module matches the
    // file's second configuration and the second port's module stays silent, the list ends as 1,
    // -1. Clearing keeps a second run from appending to the first.
    m_object_of_port.clear();
    for (int i = 0; i < ports.size(); ++i) {
        const int object = identities.at(i).isEmpty() ? -1 : loaded.object_for(i, identities.at(i));
        // A module that told no identity is not refused here; it gets -1 and is looked up again
        // when its port is served.
        if (!identities.at(i).isEmpty() && object < 0) {
            cli_output::print_error(QStringLiteral("%1 holds the adapter %2, which %3 does not name; nothing was sent "
                                                   "(a file of one configuration loads into any adapter)")
                                        .arg(ports.at(i), identities.at(i), load_file));
            return exit_status::model_mismatch;
        }
        m_object_of_port << object;
    }
    cli_output::print(QStringLiteral("%1: configurations matched to the ports by identity").arg(load_file));
    return exit_status::success;
}

QStringList ConfigJob::read_identities(const QStringList &ports, int jobs) const
{
    // Sized beforehand, so each job writes just its own element; where the module does not
    // connect, the string stays empty.
    std::vector<QString> identities(size_t(ports.size()));
    ParallelPorts::run(
        ports.size(),
        [&](int index) {
            // A port that fails here fails again, and says why, when it is served.
            cli_output::set_thread_quiet(true);
            ModuleConnection module(ports.at(index), answer_timeout_ms);
            SignalStop::stop_with_signals(module);
            if (module.connect_module() == exit_status::success)
                identities[size_t(index)] = module.identity();
            module.close();
        },
        jobs);
    return QStringList(identities.begin(), identities.end());
}

QStringList ConfigJob::saved_values(int index) const
{
    // value() with a default gives -1 for an index the list does not have, as before matching has
    // run, where at() would be out of range.
    const int object = loaded.by_identity() ? m_object_of_port.value(index, -1) : loaded.object_for(index, QString());
    return object < 0 ? QStringList() : loaded.values.at(object);
}

int ConfigJob::saved_object(int index, const QString &identity) const
{
    // Uses the identity the module told just now and not m_object_of_port, so a module that was
    // silent in the first pass can still get its configuration.
    const int object = loaded.object_for(index, identity);
    if (object < 0)
        cli_output::print_error(QStringLiteral("the adapter %1 is not named in %2; nothing was sent to it")
                                    .arg(identity, load_file));
    return object;
}
