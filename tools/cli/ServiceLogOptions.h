#pragma once

#include <QString>

class QCommandLineParser;

// --service-log FILE and --no-service-log, shared by the commands that change
// a module.
namespace service_log_options {

void add(QCommandLineParser &parser);
// The file to write to: FILE, the default place, or empty for none.
QString path(const QCommandLineParser &parser);
// The id every line of this command run carries: a new one for each run of
// the program.
QString run_id();

}  // namespace service_log_options
