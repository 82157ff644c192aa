#include "CommandUpdate.h"

#include "CliOutput.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "ModuleConnection.h"
#include "ModuleReport.h"
#include "ProgressDisplay.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareUpdate.h"

#include <QCommandLineParser>

namespace {

// The checks that need no module: a missing, unreadable or foreign file is
// refused before the port is touched.
int check_image(const QString &path, const QString &shown_path, QByteArray &model)
{
    const FirmwareImage image = FirmwareImage::read(path);
    const quint8 error = FirmwareUpdate::check_image(image);
    if (error != FirmwareUpdate::no_error) {
        cli_output::print_error(FirmwareUpdate::error_text(error) + ": " + shown_path);
        return error;
    }
    model = image.model_name();
    return exit_status::success;
}

int report_update(const ModuleConnection &module, const ModuleConnection::UpdateResult &result)
{
    if (module.port_failed()) {
        cli_output::print_error(module.error_text());
        return exit_status::port_failed;
    }
    if (result.error_code != 0) {
        cli_output::print_error(FirmwareUpdate::error_text(quint8(result.error_code)));
        return result.error_code;
    }
    return exit_status::success;
}

// The run has only written the image; the update is complete once the
// module, asked after its reboot, runs it (FirmwareRunCheck).
int confirm_new_firmware(ModuleConnection &module, const QString &image_path, const QString &shown_path)
{
    FirmwareRunCheck check;
    if (!check.load_image(image_path)) {
        cli_output::print_error(FirmwareUpdate::error_text(FirmwareUpdate::error_image_unreadable) + ": " + shown_path);
        return FirmwareUpdate::error_image_unreadable;
    }
    cli_output::print("image written, waiting for the module to run it");
    const bool runs = module.wait_for_new_firmware(check);
    module.close();
    if (module.port_failed()) {
        cli_output::print_error(module.error_text());
        return exit_status::port_failed;
    }
    if (!runs) {
        cli_output::print_error(FirmwareRunCheck::failure_text());
        return exit_status::firmware_not_running;
    }
    cli_output::print("update finished");
    return exit_status::success;
}

}  // namespace

int run_update(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes a firmware image into the module. The image must be an application image, and its model name "
        "must be the one the module reports unless --force is given.");
    command_line::add_connection_options(parser);
    parser.addOption({"force", "Write the image even when its model name differs from the module's, or when "
                               "the module does not tell its model (held in its boot loader)."});
    parser.addPositionalArgument("IMAGE", "The firmware image (.bin).");
    const int parsed = command_line::parse(parser, "update", arguments);
    if (parsed >= 0)
        return parsed;
    if (parser.positionalArguments().size() != 1) {
        cli_output::print_error("update needs exactly one IMAGE");
        return exit_status::usage;
    }
    ConnectionOptions options;
    if (!command_line::read_connection_options(parser, options))
        return exit_status::usage;
    const QString image_argument = parser.positionalArguments().constFirst();
    const QString image_path = command_line::local_path(image_argument);

    QByteArray image_model;
    const int image_status = check_image(image_path, image_argument, image_model);
    if (image_status != exit_status::success)
        return image_status;

    ModuleConnection module(options.port, options.answer_timeout_ms);
    const int connected = module.connect_module();
    if (connected != exit_status::success)
        return module_report::connection_failure(module, connected);
    cli_output::print("identity: " + module.identity());

    // A module held in its boot loader (after a failed update) answers its
    // identity but not its model; only a forced update can mend it.
    QByteArray module_model;
    const bool model_told = module.query_model(module_model);
    if (!model_told && !parser.isSet("force"))
        return module_report::unanswered(module);
    cli_output::print("module model: " + (model_told ? cli_output::module_text(module_model)
                                                     : QStringLiteral("no answer, written anyway (--force)")));
    cli_output::print("image model: " + cli_output::module_text(image_model));
    if (model_told && module_model != image_model) {
        if (!parser.isSet("force")) {
            cli_output::print_error(QStringLiteral("当前固件不匹配! The image is for %1, the module is %2; "
                                                   "--force writes it anyway.")
                                        .arg(cli_output::module_text(image_model), cli_output::module_text(module_model)));
            return exit_status::model_mismatch;
        }
        cli_output::print("model differs, written anyway (--force)");
    }

    ProgressDisplay progress(cli_output::stdout_is_terminal());
    const ModuleConnection::UpdateResult result =
        module.run_update(image_path, [&progress](int percent) { progress.show(percent); });
    progress.finish();
    const int reported = report_update(module, result);
    if (reported != exit_status::success)
        return reported;
    return confirm_new_firmware(module, image_path, image_argument);
}
