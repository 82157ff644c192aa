/*
 * Applies one name and value to the live SimConfig. set() searches the flags, the whole numbers
 * and the bytes of SimSettingTable in turn, then the names it handles itself, and the first match
 * settles the result. A table entry holds a pointer to the SimConfig member it stands for, so one
 * loop serves every option of its kind. A name that matches nowhere is refused.
 */
#include "SimFaultControl.h"

#include "SimSettingTable.h"

bool SimFaultControl::set(const QString &name, const QString &value, SimConfig &config, QString &error)
{
    const QString text = value.trimmed();
    const bool off = text == "off" || text == "0";
    for (const SimSettingTable::Flag &option : SimSettingTable::flags()) {
        if (name != QLatin1String(option.name))
            continue;
        // Four words are accepted: "on" and "1" set the flag, "off" and "0" clear it.
        if (!off && text != "on" && text != "1") {
            error = QString("fault %1 is on or off, not \"%2\"").arg(name, value);
            return false;
        }
        config.*option.field = !off;
        return true;
    }
    // baud is left out here, so it runs on to the refusal at the end.
    for (const SimSettingTable::WholeNumber &option : SimSettingTable::whole_numbers())
        if (name == QLatin1String(option.name) && name != QLatin1String("baud"))
            return set_whole_number(name, text, config, error);
    for (const SimSettingTable::Byte &option : SimSettingTable::bytes()) {
        if (name != QLatin1String(option.name))
            continue;
        // The readers get the live field itself, so the promise of an unchanged configuration
        // depends on their leaving it alone when they return false.
        if (SimSettingTable::read_byte(text, config.*option.field))
            return true;
        error = QString("%1 needs a byte value (0 to 255 or 0x00 to 0xFF)").arg(name);
        return false;
    }
    if (name == QLatin1String("calibration-time") || name == QLatin1String("busy-time")
        || name == QLatin1String("end-delay"))
        return set_time(name, text, config, error);
    if (name == QLatin1String("flood")) {
        // This tests for the word off alone: "0" is not a way to end the flood and goes to the
        // payload reader.
        if (text == "off") {
            config.flood_payload.clear();
            return true;
        }
        if (SimSettingTable::read_payload(text, config.flood_payload))
            return true;
        error = "flood needs a payload of 1 to 256 bytes in hex, or off";
        return false;
    }
    error = QString("\"%1\" cannot be changed while running").arg(name);
    return false;
}

bool SimFaultControl::set_whole_number(const QString &name, const QString &text, SimConfig &config, QString &error)
{
    for (const SimSettingTable::WholeNumber &option : SimSettingTable::whole_numbers()) {
        if (name != QLatin1String(option.name))
            continue;
        // This comes before the range check, so 0 is accepted even where the option's minimum is
        // higher. For chunk-count, "off" stores -1 and "0" stores 0; for the other counters both
        // store 0.
        if (text == "off" || text == "0") {
            // A chunk count of 0 is a fault of its own; off gives the true count back.
            config.*option.field = name == QLatin1String("chunk-count") && text == "off" ? -1 : 0;
            return true;
        }
        if (SimSettingTable::read_whole_number(text, option.minimum, option.maximum, config.*option.field))
            return true;
        error = QString("fault %1 needs a whole number from %2 to %3, or off")
                    .arg(name).arg(option.minimum).arg(option.maximum);
        return false;
    }
    return false;
}

bool SimFaultControl::set_time(const QString &name, const QString &text, SimConfig &config, QString &error)
{
    if (name == QLatin1String("end-delay")) {
        // A module that answers its end step at once has no delay.
        if (text == "off") {
            config.end_delay_seconds = 0;
            return true;
        }
        if (SimSettingTable::read_seconds(text, config.end_delay_seconds))
            return true;
        error = "end-delay needs a number of seconds, or off";
        return false;
    }
    // set() passes three names to this method and end-delay has returned by now, so a name other
    // than busy-time is calibration-time.
    double &field = name == QLatin1String("busy-time") ? config.busy_seconds : config.calibration_seconds;
    if (SimSettingTable::read_seconds(text, field))
        return true;
    error = name + " needs a number of seconds";
    return false;
}
