#include "ModuleReport.h"

#include "CliOutput.h"
#include "ExitStatus.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/VersionBlock.h"
#include "iomodule/ModelList.h"
#include "link/ModuleConnection.h"
#include "link/ModuleProbe.h"

#include <QStringList>

namespace module_report {

QString version_text(const QByteArray &block)
{
    return VersionBlock(block).summary();
}

QString kind_text(const ProbeResult &module)
{
    if (!module.answered())
        return QString();
    switch (ModelList::load(ModelList::default_path()).kind(module.model)) {
    case ModelList::Adapter: return QStringLiteral("adapter");
    case ModelList::IoModule: return QStringLiteral("io module");
    default: return QStringLiteral("unknown");
    }
}

QString connection_failure_text(const ModuleConnection &module, int status)
{
    if (status == exit_status::port_open_failed || status == exit_status::port_failed)
        return module.error_text();
    return UpdateOutcome::code_text(status);
}

QString unanswered_text(const ModuleConnection &module, int &status)
{
    if (module.port_failed()) {
        status = exit_status::port_failed;
        return module.error_text();
    }
    status = exit_status::no_answer;
    return QStringLiteral("the module did not answer");
}

int connection_failure(const ModuleConnection &module, int status)
{
    cli_output::print_error(connection_failure_text(module, status));
    return status;
}

int unanswered(const ModuleConnection &module)
{
    int status = exit_status::no_answer;
    cli_output::print_error(unanswered_text(module, status));
    return status;
}

}  // namespace module_report
