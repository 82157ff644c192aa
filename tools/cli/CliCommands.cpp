#include "CliCommand.h"

#include "CommandCalibrate.h"
#include "CommandConfig.h"
#include "CommandIdentify.h"
#include "CommandRestart.h"
#include "CommandStatus.h"
#include "CommandUpdate.h"

const QList<CliCommand> &cli_commands()
{
    static const QList<CliCommand> commands = {
        {"identify", "show the module's identity, model and firmware versions", run_identify},
        {"update", "write a firmware image into the module", run_update},
        {"status", "show an adapter's running status", run_status},
        {"config", "show or change an adapter's parameters, or restore its factory settings", run_config},
        {"restart", "restart an adapter", run_restart},
        {"calibrate", "calibrate an analog IO module against its calibration source", run_calibrate},
    };
    return commands;
}
