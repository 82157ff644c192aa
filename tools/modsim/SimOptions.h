#pragma once

#include "SimConfig.h"

#include <QString>
#include <QStringList>

// Reads the command line into a SimConfig. Any bad value stops the parse
// with a message naming the option.
class SimOptions
{
public:
    // Returns false with `error` set for bad input; with `help` set when the
    // help or version text was asked for (then `error` holds that text).
    static bool parse(const QStringList &arguments, SimConfig &config, QString &error, bool &help);

    // A 64-byte version block from up to five comma-separated texts.
    static bool version_block(const QString &texts, QByteArray &block, QString &error);

    static const char *const default_app_version;
    static const char *const default_boot_version;
};
