#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

// What a probe learns on one port: who answers there, or why nobody does.
struct ProbeResult
{
    QString port;
    QString identity;
    QString model;        // empty when the module told none (a boot loader tells none)
    QString application;  // the version texts of the application block
    QByteArray application_block;  // the block itself; empty when unanswered
    QString boot_loader;  // and of the boot loader's
    bool in_boot_loader = false;
    bool port_held = false;  // another program holds the port: nothing was sent
    QString problem;      // "cannot open: ...", "no answer", ...; empty when a module answered

    bool answered() const { return !identity.isEmpty(); }
};

// When a probe gives up the questions still open, keeping what was learnt so
// far: `total_ms` after its start (when not negative), or as soon as `stop`
// (when given) is set from another thread.
struct ProbeLimit
{
    int total_ms = -1;
    const std::atomic<bool> *stop = nullptr;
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

    static ProbeResult probe(const QString &port, int answer_timeout_ms, ProbeLimit limit = {});
    // Every port at once; results in the order of `ports`.
    static QList<ProbeResult> probe_all(const QStringList &ports, int answer_timeout_ms, ProbeLimit limit = {});
    // The ports a scan looks at: `given` in their order, then the system's
    // ports that the window's port picker would offer.
    static QStringList scan_ports(const QStringList &given);
};
