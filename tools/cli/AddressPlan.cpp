/*
 * Settles which address each port of a config job gets and rejects the whole plan at the first
 * address that does not fit. make builds the addresses, has masks_of find one mask for each port,
 * then compares both lists by index, so their order must stay that of the ports.
 */
#include "AddressPlan.h"

#include "AddressRange.h"
#include "CliOutput.h"
#include "ConfigJob.h"
#include "MaskReading.h"

#include <QCommandLineParser>
#include <QVector>

bool AddressPlan::make(const QStringList &ports, const ConfigJob &job, int jobs)
{
    if (!job.parser->isSet("ip-from")) {
        addresses = QVector<QString>(ports.size()).toList();
        return true;
    }
    QString problem;
    const QString first = job.parser->value("ip-from");
    addresses = AddressRange::addresses(first, ports.size(), problem);
    const QStringList masks = problem.isEmpty() ? masks_of(ports, job, jobs) : QStringList();
    // A port whose mask is empty is skipped here; the first problem found ends the loop.
    for (int i = 0; problem.isEmpty() && i < ports.size(); ++i)
        if (!masks.at(i).isEmpty())
            problem = AddressRange::subnet_problem(first, addresses.at(i), masks.at(i));
    if (problem.isEmpty())
        return true;
    cli_output::print_error(problem + "; nothing was sent");
    return false;
}

QStringList AddressPlan::masks_of(const QStringList &ports, const ConfigJob &job, int jobs)
{
    if (job.parser->isSet("mask"))
        return QVector<QString>(ports.size(), job.parser->value("mask").trimmed()).toList();
    QStringList masks;
    if (job.action == "load") {
        for (int i = 0; i < ports.size(); ++i)
            masks << job.saved_values(i).value(2);
        return masks;
    }
    MaskReading reading(ports, job.answer_timeout_ms, jobs);
    const QList<MaskReading::Outcome> outcomes = reading.read();
    for (int i = 0; i < outcomes.size(); ++i) {
        // Appended even when empty, so that later masks keep the index of their port.
        masks << outcomes.at(i).mask;
        if (outcomes.at(i).mask.isEmpty())
            failed.insert(i, outcomes.at(i).failure);
    }
    return masks;
}
