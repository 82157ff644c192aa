#include "ServiceLogOptions.h"

#include "iomodule/ServiceLog.h"

#include <QCommandLineParser>

namespace service_log_options {

void add(QCommandLineParser &parser)
{
    parser.addOption({"service-log",
                      "Append the record of what was done to FILE instead of "
                      "$XDG_STATE_HOME/orvanetools/service.jsonl (~/.local/state/orvanetools/service.jsonl).",
                      "FILE"});
    parser.addOption({"no-service-log", "Write no record of what was done."});
}

QString path(const QCommandLineParser &parser)
{
    if (parser.isSet("no-service-log"))
        return QString();
    if (parser.isSet("service-log"))
        return parser.value("service-log");
    return ServiceLog::default_path();
}

}  // namespace service_log_options
