/*
 * Turns what a connection or a probe ended with into text for the user and an exit status for the
 * command. The two text functions choose the wording, and connection_failure() and unanswered()
 * print it and return the status. Throughout, a failed port outranks a stop by a signal, which in
 * turn outranks a silent module.
 */
#include "ModuleReport.h"

#include "CliOutput.h"
#include "ExitStatus.h"
#include "SignalStop.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/UpdateOutcome.h"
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
    // Tested before the signal, so a port's own error text is not hidden by a stop that came as
    // well.
    if (status == exit_status::port_open_failed || status == exit_status::port_failed)
        return module.error_text();
    if (SignalStop::signal_number() != 0)
        return QStringLiteral("stopped by a signal before the module told its identity; nothing was sent to change it");
    return UpdateOutcome::code_text(status);
}

QString unanswered_text(const ModuleConnection &module, int &status)
{
    // Each path sets `status` together with its text, so whatever the caller passed in is
    // overwritten.
    if (module.port_failed()) {
        status = exit_status::port_failed;
        return module.error_text();
    }
    if (SignalStop::signal_number() != 0) {
        status = SignalStop::exit_status();
        return QStringLiteral("stopped by a signal before the module answered; whether it took the request under "
                              "way is not known");
    }
    status = exit_status::no_answer;
    return QStringLiteral("the module did not answer");
}

int connection_failure(const ModuleConnection &module, int status)
{
    // Built only to look up the advice that belongs to this status; no update has run.
    UpdateOutcome unanswered;
    unanswered.code = status;
    // Codes without advice, and stops by a signal, get the plain reason alone.
    const bool silent = SignalStop::signal_number() == 0 && !unanswered.advice().isEmpty();
    if (!silent) {
        cli_output::print_error(connection_failure_text(module, status));
    } else {
        // Nothing answered: where to look.
        cli_output::print_error(QStringLiteral("nothing answers on %1 (%2)")
                                    .arg(module.port_name(), connection_failure_text(module, status)));
        cli_output::print_error(unanswered.advice());
    }
    // Follows the order used for the text: a port failure keeps its own status even after a
    // signal, so the exit status agrees with the message printed.
    const bool stopped = SignalStop::signal_number() != 0 && status != exit_status::port_open_failed &&
                         status != exit_status::port_failed;
    return stopped ? SignalStop::exit_status() : status;
}

int unanswered(const ModuleConnection &module)
{
    int status = exit_status::no_answer;
    cli_output::print_error(unanswered_text(module, status));
    return status;
}

}  // namespace module_report
