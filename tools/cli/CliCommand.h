#pragma once

#include <QList>
#include <QStringList>

// One command of orvanetools-cli: its name on the command line, a one-line
// summary for the overview, and the function that runs it with the words
// after the command name. Returns the exit status.
struct CliCommand
{
    const char *name;
    const char *summary;
    int (*run)(const QStringList &arguments);
    // With --json its result is one document through cli_output::print_json;
    // every other line goes to stderr.
    bool json_document = true;
};

// Every command the tool knows, in the order the overview lists them.
const QList<CliCommand> &cli_commands();
