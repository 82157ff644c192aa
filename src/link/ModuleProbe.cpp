#include "link/ModuleProbe.h"

#include "firmware/ProtocolCodes.h"
#include "firmware/UpdateOutcome.h"
#include "firmware/VersionBlock.h"
#include "link/DeviceLock.h"
#include "link/ModuleConnection.h"
#include "link/ParallelPorts.h"
#include "link/SerialPortList.h"

#include <QElapsedTimer>
#include <QTimer>

#include <vector>

namespace {

QString open_problem(const ModuleConnection &module)
{
    // The session's text names the port first; the reason follows the colon.
    const QString text = module.error_text();
    const int reason = text.lastIndexOf(QStringLiteral("faild:"));
    return QStringLiteral("cannot open: ") + (reason >= 0 ? text.mid(reason + 6) : text);
}

// How often a limited probe looks at its limit.
constexpr int limit_check_ms = 20;

}  // namespace

ProbeResult ModuleProbe::probe(const QString &port, int answer_timeout_ms, ProbeLimit limit)
{
    ProbeResult result;
    result.port = port;
    ModuleConnection module(port, answer_timeout_ms);
    module.limit_waits(asks_per_question);
    // The limit is watched from this thread's event loop, which turns while
    // the connection waits for an answer.
    QElapsedTimer started;
    started.start();
    // Connecting to a device server blocks: its time is limited up front.
    if (limit.total_ms >= 0)
        module.set_network_open_timeout_ms(limit.total_ms);
    QTimer limit_check;
    if (limit.total_ms >= 0 || limit.stop) {
        QObject::connect(&limit_check, &QTimer::timeout, &module, [&] {
            if ((limit.total_ms >= 0 && started.hasExpired(limit.total_ms)) || (limit.stop && *limit.stop))
                module.cancel();
        });
        limit_check.start(limit_check_ms);
    }
    const int connected = module.connect_module();
    if (connected == UpdateOutcome::port_open_failed) {
        result.problem = open_problem(module);
        result.port_held = module.port_held();
        return result;
    }
    if (connected != UpdateOutcome::success) {
        result.problem = module.port_failed() ? module.error_text() : QStringLiteral("no answer");
        return result;
    }
    result.identity = module.identity();
    // The version comes first, so that a boot loader is known as one even
    // when it leaves the model question unanswered; it is asked its model
    // all the same, since most boot loaders tell it.
    QByteArray application;
    if (module.request_info(protocol::query_application_info, application)) {
        result.application = VersionBlock(application).summary();
        result.application_block = application;
        result.in_boot_loader = VersionBlock(application).is_boot_loader();
    }
    QByteArray model;
    if (module.query_model(model))
        result.model = QString::fromLocal8Bit(model);
    QByteArray boot_loader;
    if (module.request_info(protocol::query_boot_info, boot_loader))
        result.boot_loader = VersionBlock(boot_loader).summary();
    if (module.port_failed())
        result.problem = module.error_text();
    module.close();
    return result;
}

QList<ProbeResult> ModuleProbe::probe_all(const QStringList &ports, int answer_timeout_ms, ProbeLimit limit)
{
    std::vector<ProbeResult> results(size_t(ports.size()));
    ParallelPorts::run(ports.size(), [&](int index) {
        results[size_t(index)] = probe(ports.at(index), answer_timeout_ms, limit);
    });
    return QList<ProbeResult>(results.begin(), results.end());
}

QStringList ModuleProbe::scan_ports(const QStringList &given)
{
    QStringList ports = given;
    for (const QString &name : SerialPortList::system_ports(given)) {
        // By the path the port opens, as a --port would name it.
        const QString path = DeviceLock::path_of(name);
        // One held by another program is listed, and says so; it is not
        // opened for the trial, which would disturb that program's line.
        DeviceLock lock;
        const bool held = lock.take(path) == DeviceLock::Result::held;
        lock.release();
        if (held || SerialPortList::can_open(path))
            ports << path;
    }
    return ports;
}
