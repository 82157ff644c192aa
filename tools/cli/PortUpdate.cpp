#include "PortUpdate.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleConnection.h"
#include "ModuleReport.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareRunCheck.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/VersionBlock.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

ServiceLogEntry &fail(ServiceLogEntry &entry, int status, const QString &text)
{
    entry.result = status;
    entry.result_text = text;
    return entry;
}

QJsonObject version_value(const QByteArray &block)
{
    return QJsonObject{{"version", module_report::version_text(block)}};
}

}  // namespace

PortUpdate::PortUpdate(const Image &image, bool force, int answer_timeout_ms)
    : m_image(image)
    , m_force(force)
    , m_answer_timeout_ms(answer_timeout_ms)
{
}

int PortUpdate::check_image(const QString &argument, Image &image)
{
    const QString path = command_line::local_path(argument);
    const FirmwareImage file = FirmwareImage::read(path);
    const quint8 error = FirmwareUpdate::check_image(file);
    if (error != FirmwareUpdate::no_error) {
        cli_output::print_error(FirmwareUpdate::error_text(error) + ": " + argument);
        return error;
    }
    image.path = path;
    image.model = file.model_name();
    image.version_block = file.version_block().bytes();
    return exit_status::success;
}

ServiceLogEntry PortUpdate::run(const QString &port, Report &report) const
{
    ServiceLogEntry entry;
    entry.port = port;
    entry.action = QStringLiteral("update");

    ModuleConnection module(port, m_answer_timeout_ms);
    const int connected = module.connect_module();
    if (connected != exit_status::success)
        return fail(entry, connected, module_report::connection_failure_text(module, connected));
    entry.identity = module.identity();
    report.note("identity: " + module.identity());

    // A module held in its boot loader (after a failed update) answers its
    // identity but not its model; only a forced update can mend it.
    QByteArray module_model;
    const bool model_told = module.query_model(module_model);
    int status = exit_status::success;
    if (!model_told && !m_force)
        return fail(entry, status, module_report::unanswered_text(module, status));
    entry.model = QString::fromLocal8Bit(module_model);
    report.note("module model: " + (model_told ? cli_output::module_text(module_model)
                                                : QStringLiteral("no answer, written anyway (--force)")));
    report.note("image model: " + cli_output::module_text(m_image.model));
    if (model_told && module_model != m_image.model) {
        if (!m_force)
            return fail(entry, exit_status::model_mismatch,
                        QCoreApplication::translate("PortUpdate", "当前固件不匹配!")
                            + QStringLiteral(" The image is for %1, the module is %2; --force writes it anyway.")
                                  .arg(cli_output::module_text(m_image.model), cli_output::module_text(module_model)));
        report.note("model differs, written anyway (--force)");
    }

    QByteArray old_version;
    if (module.request_info(0x00, old_version))
        entry.before = version_value(old_version);

    const ModuleConnection::UpdateResult result =
        module.run_update(m_image.path, [&report](int percent) { report.progress(percent); });
    if (module.port_failed())
        return fail(entry, exit_status::port_failed, module.error_text());
    if (result.error_code != 0)
        return fail(entry, result.error_code, FirmwareUpdate::error_text(quint8(result.error_code)));

    // The run has only written the image; the update is complete once the
    // module, asked after its reboot, runs it (FirmwareRunCheck).
    FirmwareRunCheck check(VersionBlock(m_image.version_block));
    report.note("image written, waiting for the module to run it");
    const bool runs = module.wait_for_new_firmware(check);
    module.close();
    if (module.port_failed())
        return fail(entry, exit_status::port_failed, module.error_text());
    if (!runs)
        return fail(entry, exit_status::firmware_not_running, FirmwareRunCheck::failure_text());
    entry.after = version_value(check.image_block().bytes());
    entry.result = exit_status::success;
    entry.result_text = QStringLiteral("update finished");
    return entry;
}
