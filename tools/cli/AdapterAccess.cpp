/*
 * Talks to one module through a ModuleConnection the caller owns and turns each outcome into an
 * exit status, printing a failure where it is found. open connects and then goes through
 * check_kind, so a caller that has already connected can enter there. read_record and
 * send_parameter_command expect a connected module and do not check its kind. Nothing here closes
 * the connection.
 */
#include "AdapterAccess.h"

#include "CliOutput.h"
#include "ExitStatus.h"
#include "ModuleReport.h"
#include "link/ModuleConnection.h"

#include "iomodule/ParameterCommand.h"
#include "iomodule/StatusDownload.h"

#include <QCoreApplication>

namespace {
// Answers that do not fit the chunk asked for, in a row, before giving up.
constexpr int max_unusable_answers = 10;

QString kind_name(ModelList::Kind kind)
{
    return kind == ModelList::Adapter ? QStringLiteral("an adapter") : QStringLiteral("a calibratable IO module");
}
}  // namespace

namespace adapter_access {

int open(ModuleConnection &module, ModelList::Kind wanted, QString &model)
{
    const int connected = module.connect_module();
    if (connected != exit_status::success)
        return module_report::connection_failure(module, connected);
    return check_kind(module, wanted, model);
}

int check_kind(ModuleConnection &module, ModelList::Kind wanted, QString &model)
{
    QByteArray name;
    if (!module.query_model(name))
        return module_report::unanswered(module);
    // Set before the kind is checked, so a caller can still name the module after a mismatch;
    // without an answer it stays as it was.
    model = QString::fromLocal8Bit(name);
    const ModelList models = ModelList::load(ModelList::default_path());
    if (models.kind(model) != wanted) {
        cli_output::print_error(QStringLiteral("%1 is not %2").arg(cli_output::module_text(model), kind_name(wanted)));
        return exit_status::model_mismatch;
    }
    return exit_status::success;
}

int read_record(ModuleConnection &module, StatusRecord &record)
{
    StatusDownload download;
    int unusable = 0;
    while (!download.complete()) {
        QByteArray answer;
        if (!module.request_common(download.next_request(), answer))
            return module_report::unanswered(module);
        if (download.take_answer(answer)) {
            // Only misfits in a row count: nine followed by a fitting answer start again at 0,
            // while a tenth in a row ends the read.
            unusable = 0;
        } else if (++unusable >= max_unusable_answers) {
            cli_output::print_error("the module's status answers do not fit the chunks asked for");
            return exit_status::no_answer;
        }
    }
    // Written only once the download is complete, so a failed read leaves the caller's record as
    // it was.
    record = download.record();
    return exit_status::success;
}

int send_parameter_command(ModuleConnection &module, int type, const QStringList &parameters)
{
    QByteArray answer;
    if (!module.request_common(ParameterCommand::build(type, parameters), answer))
        return module_report::unanswered(module);
    // An answer alone is not success: silence was reported above as unanswered, while an answer
    // that says no ends as refused.
    if (!ParameterCommand::is_success(answer)) {
        cli_output::print_error(exit_status::text(exit_status::refused));
        return exit_status::refused;
    }
    cli_output::print(exit_status::text(exit_status::success));
    return exit_status::success;
}

}  // namespace adapter_access
