#include "ModuleReport.h"

#include "CliOutput.h"
#include "ExitStatus.h"
#include "ModuleConnection.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/VersionBlock.h"

#include <QStringList>

namespace module_report {

QString version_text(const QByteArray &block)
{
    const VersionBlock version(block);
    QStringList texts;
    for (int number = 1; number <= 5; ++number)
        texts.append(QString::fromUtf8(version.text(number)));
    return texts.join(' ');
}

int connection_failure(const ModuleConnection &module, int status)
{
    if (status == exit_status::port_open_failed || status == exit_status::port_failed)
        cli_output::print_error(module.error_text());
    else
        cli_output::print_error(FirmwareUpdate::error_text(quint8(status)));
    return status;
}

int unanswered(const ModuleConnection &module)
{
    if (module.port_failed()) {
        cli_output::print_error(module.error_text());
        return exit_status::port_failed;
    }
    cli_output::print_error("the module did not answer");
    return exit_status::no_answer;
}

}  // namespace module_report
