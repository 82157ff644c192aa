/*
 * Declares the entry point of the history command, which returns its exit status.
 */
#pragma once

#include <QStringList>

int run_history(const QStringList &arguments);
