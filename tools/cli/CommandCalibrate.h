#pragma once

#include <QStringList>

// orvanetools-cli calibrate --port PORT [--limit SECONDS]
int run_calibrate(const QStringList &arguments);
