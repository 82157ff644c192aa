#pragma once

#include <QStringList>

// orvanetools-cli config show|set|restore --port PORT [options]
int run_config(const QStringList &arguments);
