/*
 * Ties each command word to its summary and run function in one table, which sets the order of the
 * overview.
 */
#include "CliCommand.h"

#include "CommandCalibrate.h"
#include "CommandConfig.h"
#include "CommandHistory.h"
#include "CommandIdentify.h"
#include "CommandRestart.h"
#include "CommandScan.h"
#include "CommandStatus.h"
#include "CommandUpdate.h"

const QList<CliCommand> &cli_commands()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The entries give three values each and thereby keep json_document at its default of
    // true.
    static const QList<CliCommand> commands = {
        {"scan", "look for modules on every serial port at once", run_scan},
        {"identify", "show the module's identity, model and firmware versions", run_identify},
        {"update", "write a firmware image into a module, or into several at once", run_update},
        {"status", "show an adapter's running status", run_status},
        {"config", "show or change an adapter's parameters, or restore its factory settings", run_config},
        {"restart", "restart an adapter, or several at once", run_restart},
        {"calibrate", "calibrate an analog IO module against its calibration source", run_calibrate},
        {"history", "print the service log: what was done to which module", run_history},
    };
    return commands;
}
