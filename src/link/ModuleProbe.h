#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a probe learns on one port: who answers there, or why nobody does.
struct ProbeResult
{
    QString port;
    QString identity;
    QString model;        // empty when the module told none (a boot loader tells none)
    QString application;  // the version texts of the application block
    QString boot_loader;  // and of the boot loader's
    bool in_boot_loader = false;
    bool port_held = false;  // another program holds the port: nothing was sent
    QString problem;      // "cannot open: ...", "no answer", ...; empty when a module answered

    bool answered() const { return !identity.isEmpty(); }
};

// Asks the module on a port for its identity, model and both version blocks
// with a short answer time, each question at most twice, so that a port
// without a module is passed quickly. The command line's scan and the
// window's port picker ask this way.
class ModuleProbe
{
public:
    static constexpr int default_answer_timeout_ms = 500;
    static constexpr int asks_per_question = 2;

    // `limit_ms` (when not negative) ends the questions still open after
    // that long from the start, keeping what was learnt so far.
    static ProbeResult probe(const QString &port, int answer_timeout_ms, int limit_ms = -1);
    // Every port at once; results in the order of `ports`.
    static QList<ProbeResult> probe_all(const QStringList &ports, int answer_timeout_ms, int limit_ms = -1);
    // The ports a scan looks at: `given` in their order, then the system's
    // ports that the window's port picker would offer.
    static QStringList scan_ports(const QStringList &given);
};
