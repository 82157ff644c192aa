#pragma once

#include "SimConfig.h"

#include <QString>

// Changes one fault or answer option of a running module, as the control
// line "set fault NAME=VALUE" asks: the names are those of the command line,
// the values "on"/"off" or a value as there ("off" or 0 also turns a
// counter off). Options that only make sense at the start (baud, heartbeat,
// hang-up) cannot be changed.
class SimFaultControl
{
public:
    // False with `error` set when the name or the value is refused; the
    // configuration is then unchanged.
    static bool set(const QString &name, const QString &value, SimConfig &config, QString &error);

private:
    static bool set_whole_number(const QString &name, const QString &text, SimConfig &config, QString &error);
    static bool set_time(const QString &name, const QString &text, SimConfig &config, QString &error);
};
