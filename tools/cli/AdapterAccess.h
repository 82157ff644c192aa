#pragma once

#include "iomodule/ModelList.h"
#include "iomodule/StatusRecord.h"

#include <QString>
#include <QStringList>

class ModuleConnection;

// What the module commands (status, config, restart, calibrate) share:
// reaching a module of the right kind, reading its status record and sending
// a parameter command. Every function prints its own failure and returns the
// tool's exit status.
namespace adapter_access {

// Connects, reads the model and checks that it is of kind `wanted` (the
// model lists beside the program decide). `model` gets the model name.
int open(ModuleConnection &module, ModelList::Kind wanted, QString &model);
// The part of open after connecting: reads the model and checks its kind.
int check_kind(ModuleConnection &module, ModelList::Kind wanted, QString &model);

// Reads the 284-byte status record chunk by chunk.
int read_record(ModuleConnection &module, StatusRecord &record);

// Sends a parameter command (restore, save or restart) and prints the
// module's answer: "成功" or "配置失败,请重试!".
int send_parameter_command(ModuleConnection &module, int type, const QStringList &parameters = {});

}  // namespace adapter_access
