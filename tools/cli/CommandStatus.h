#pragma once

#include <QStringList>

// orvanetools-cli status --port PORT [--json]
int run_status(const QStringList &arguments);
