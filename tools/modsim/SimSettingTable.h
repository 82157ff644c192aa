#pragma once

#include "SimConfig.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The typed options of the simulated module, each bound to its field of
// SimConfig, and the readers of their values: one table for the command
// line and for the control lines that change a setting while it runs.
class SimSettingTable
{
public:
    struct WholeNumber
    {
        const char *name;
        int minimum;
        int maximum;
        int SimConfig::*field;
    };
    struct Byte
    {
        const char *name;
        quint8 SimConfig::*field;
    };
    struct Flag
    {
        const char *name;
        bool SimConfig::*field;
    };
    struct Seconds
    {
        const char *name;
        double SimConfig::*field;
    };

    static const std::vector<WholeNumber> &whole_numbers();
    static const std::vector<Byte> &bytes();
    // Faults that a control line may switch on and off while the module runs.
    static const std::vector<Flag> &flags();
    static const std::vector<Seconds> &times();

    // Decimal or 0x-prefixed hex from `minimum` to `maximum`; `value` is
    // left as it was when the text is no such number.
    static bool read_whole_number(const QString &text, int minimum, int maximum, int &value);
    static bool read_byte(const QString &text, quint8 &value);
    // 0 to a million seconds, fractions allowed.
    static bool read_seconds(const QString &text, double &value);
    // 1 to 256 bytes in hex, spaces allowed between them.
    static bool read_payload(const QString &text, QByteArray &payload);
};
