/*
 * Declares the scan command, which returns an exit status.
 */
#pragma once

#include <QStringList>

int run_scan(const QStringList &arguments);
