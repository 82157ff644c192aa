#include "ConfigJob.h"

#include "AdapterAccess.h"
#include "AddressPlan.h"
#include "CliOutput.h"
#include "ConfigParameters.h"
#include "ExitStatus.h"
#include "ResultTable.h"
#include "link/ModuleConnection.h"

#include "iomodule/ParameterCommand.h"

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
    AddressPlan plan;
    if (!plan.make(ports, *this, batch_options.jobs))
        return exit_status::usage;
    print_values = !batch_options.json;
    dry_run = batch_options.dry_run;
    PortBatch batch(ports, batch_options);
    return batch.run([&](int index) {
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
    QString model;
    entry.result = adapter_access::open(module, ModelList::Adapter, model);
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
    if (action != "restore") {
        if (!planned_values(index, address, values))
            return exit_status::usage;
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

bool ConfigJob::planned_values(int index, const QString &address, QStringList &values) const
{
    if (action == "set")
        config_parameters::overlay_options(*parser, values);
    else
        values = loaded.at(index);
    if (!address.isEmpty())
        values[0] = address;
    const QString problem = ParameterCommand::problem(values);
    if (!problem.isEmpty())
        cli_output::print_error(problem);
    return problem.isEmpty();
}

QString ConfigJob::plan_text(const ServiceLogEntry &entry) const
{
    if (action == "restore")
        return QStringLiteral("would restore the factory settings");
    const QString changes = result_table::parameter_changes(entry.before.toObject(), entry.after.toObject());
    return QStringLiteral("would set ") + (changes.isEmpty() ? QStringLiteral("nothing new") : changes);
}
