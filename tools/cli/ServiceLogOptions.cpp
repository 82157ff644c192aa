#include "ServiceLogOptions.h"

#include "iomodule/ServiceLog.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QRandomGenerator>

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

QString run_id()
{
    // The start time in ms, then random bits: sorts by time and never
    // meets the id of another run, even of one started in the same ms.
    static const QString id = QStringLiteral("%1-%2")
                                  .arg(QDateTime::currentMSecsSinceEpoch(), 0, 36)
                                  .arg(QRandomGenerator::system()->generate(), 7, 36, QLatin1Char('0'));
    return id;
}

}  // namespace service_log_options
