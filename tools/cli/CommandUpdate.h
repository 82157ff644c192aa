#pragma once

#include <QStringList>

// orvanetools-cli update --port PORT [--force] IMAGE
int run_update(const QStringList &arguments);
