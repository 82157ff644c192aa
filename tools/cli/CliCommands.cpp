#include "CliCommand.h"

#include "CommandIdentify.h"
#include "CommandUpdate.h"

const QList<CliCommand> &cli_commands()
{
    static const QList<CliCommand> commands = {
        {"identify", "show the module's identity, model and firmware versions", run_identify},
        {"update", "write a firmware image into the module", run_update},
    };
    return commands;
}
