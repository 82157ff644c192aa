#pragma once

#include <QStringList>

// orvanetools-cli identify --port PORT
int run_identify(const QStringList &arguments);
