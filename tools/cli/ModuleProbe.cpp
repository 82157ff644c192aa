/*
 * Finds out what is attached to a serial port and which ports are worth asking. probe() connects
 * with a limited number of asks, then queries the model, the application version and the boot
 * loader version, filling one result as far as the answers go. probe_all() does this for many
 * ports and keeps their order, while scan_ports() puts together the list of candidates.
 */
#include "ModuleProbe.h"

#include "ExitStatus.h"
#include "ModuleConnection.h"
#include "ModuleReport.h"
#include "ParallelPorts.h"
#include "firmware/ProtocolCodes.h"
#include "firmware/VersionBlock.h"
#include "iomodule/ModelList.h"
#include "link/DeviceLock.h"
#include "link/SerialPortList.h"

#include <vector>

namespace {

QString kind_name(ModelList::Kind kind)
{
    switch (kind) {
    case ModelList::Adapter: return QStringLiteral("adapter");
    case ModelList::IoModule: return QStringLiteral("io module");
    default: return QStringLiteral("unknown");
    }
}

QString open_problem(const ModuleConnection &module)
{
    // The session's text names the port first; the reason follows the colon.
    const QString text = module.error_text();
    // The marker must match the session's spelling, and 6 is its length: a text ending in
    // "faild:busy" becomes "cannot open: busy". Without the marker the whole text is shown.
    const int reason = text.lastIndexOf(QStringLiteral("faild:"));
    return QStringLiteral("cannot open: ") + (reason >= 0 ? text.mid(reason + 6) : text);
}

}  // namespace

ProbeResult ModuleProbe::probe(const QString &port, int answer_timeout_ms)
{
    ProbeResult result;
    result.port = port;
    ModuleConnection module(port, answer_timeout_ms);
    // Must come before connect_module(), which works out its own time limit for the identity from
    // this number.
    module.limit_waits(asks_per_question);
    const int connected = module.connect_module();
    if (connected == exit_status::port_open_failed) {
        result.problem = open_problem(module);
        return result;
    }
    if (connected != exit_status::success) {
        result.problem = module.port_failed() ? module.error_text() : QStringLiteral("no answer");
        return result;
    }
    result.identity = module.identity();
    // A boot loader knows no model; its version answers tell the rest.
    QByteArray model;
    // An unanswered question does not end the probe: the next one is still asked, and the fields
    // already filled stay.
    if (module.query_model(model)) {
        result.model = QString::fromLocal8Bit(model);
        result.kind = kind_name(ModelList::load(ModelList::default_path()).kind(result.model));
    } else {
        result.kind = kind_name(ModelList::Other);
    }
    QByteArray application;
    if (module.request_info(protocol::query_application_info, application)) {
        result.application = module_report::version_text(application);
        result.in_boot_loader = VersionBlock(application).is_boot_loader();
    }
    QByteArray boot_loader;
    if (module.request_info(protocol::query_boot_info, boot_loader))
        result.boot_loader = module_report::version_text(boot_loader);
    // One check covers all three questions, because after a port failure the connection sends no
    // further request and returns false at once.
    if (module.port_failed())
        result.problem = module.error_text();
    module.close();
    return result;
}

QList<ProbeResult> ModuleProbe::probe_all(const QStringList &ports, int answer_timeout_ms)
{
    // Sized beforehand so that each probe writes only its own element, which needs no lock and
    // keeps the order of the ports.
    std::vector<ProbeResult> results(size_t(ports.size()));
    ParallelPorts::run(ports.size(),
                       [&](int index) { results[size_t(index)] = probe(ports.at(index), answer_timeout_ms); });
    return QList<ProbeResult>(results.begin(), results.end());
}

QStringList ModuleProbe::scan_ports(const QStringList &given)
{
    // The given ports come first and without a trial, so one that cannot be opened is still probed
    // and its problem shown. A system port that is neither held nor openable is left out.
    QStringList ports = given;
    for (const QString &name : SerialPortList::system_ports(given)) {
        // By the path the port opens, as a --port would name it.
        const QString path = name.contains('/') ? name : QStringLiteral("/dev/") + name;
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
