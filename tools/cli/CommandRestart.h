#pragma once

#include <QStringList>

// orvanetools-cli restart --port PORT
int run_restart(const QStringList &arguments);
