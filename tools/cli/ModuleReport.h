#pragma once

#include <QByteArray>
#include <QString>

class ModuleConnection;
struct ProbeResult;

// How the commands word what they learnt from the module and why a
// conversation ended early.
namespace module_report {

// The five texts of a version block, separated by single spaces.
QString version_text(const QByteArray &block);

// A probed module's kind by the model lists: "adapter", "io module" or
// "unknown"; empty when nothing answered.
QString kind_text(const ProbeResult &module);

// Why connecting failed with `status`.
QString connection_failure_text(const ModuleConnection &module, int status);

// Why a request went unanswered; `status` gets the matching exit status.
QString unanswered_text(const ModuleConnection &module, int &status);

// Prints why connecting failed and returns `status` for the caller to exit with.
int connection_failure(const ModuleConnection &module, int status);

// Prints why a request went unanswered (a failed port or a silent module)
// and returns the matching exit status.
int unanswered(const ModuleConnection &module);

}  // namespace module_report
