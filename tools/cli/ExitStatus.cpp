/*
 * Turns exit statuses into texts and builds the help section that lists them. text() answers for
 * the command line's own codes first and leaves the rest to the UpdateOutcome table; help() calls
 * text() for each listed code except the stops by signal, so the help and the result lines use the
 * same wording.
 */
#include "ExitStatus.h"

#include "iomodule/ParameterFlow.h"

#include <QCoreApplication>

namespace exit_status {

QString text(int status)
{
    if (status == success)
        return ParameterFlow::success_text();
    if (status == usage)
        return QCoreApplication::translate("ExitStatus", "命令行有误，未发送任何内容");
    if (status == calibration_unfinished)
        return QCoreApplication::translate("ExitStatus", "校准未在限定时间内结束");
    if (status == output_failed)
        return QCoreApplication::translate("ExitStatus", "输出未能完整写入");
    // Above signalled_base lie the statuses of a command ended by a signal, such as 130 for
    // SIGINT; they share the one text for a stop.
    if (status > signalled_base)
        return UpdateOutcome::code_text(UpdateOutcome::stopped);
    return UpdateOutcome::code_text(status);
}

QString help()
{
    QString help = QStringLiteral("Exit status:\n");
    // Every code of the outcome table with its text, in the language shown,
    // and its meaning; a stop on request exits with the signal instead.
    for (int code = UpdateOutcome::success; code < UpdateOutcome::stopped; ++code)
        help += QStringLiteral("  %1%2 (%3)\n").arg(code, -4).arg(text(code), UpdateOutcome::code_meaning(code));
    // The width -4 pads the code on the right to four columns, so 13 takes as much room as 130
    // would. Text and meaning go into one arg() call, so a percent sign followed by a digit in the
    // text is not taken for the next placeholder.
    help += QStringLiteral("  %1%2 (%3)\n")
                .arg(calibration_unfinished, -4)
                .arg(text(calibration_unfinished), QStringLiteral("calibrate: still calibrating when --limit was up"));
    help += QStringLiteral("  %1%2 (%3)\n").arg(usage, -4).arg(text(usage), QStringLiteral("bad command line"));
    help += QStringLiteral("  %1%2 (%3)\n")
                .arg(output_failed, -4)
                .arg(text(output_failed), QStringLiteral("an output asked for, stdout or --to FILE, not written whole"));
    help += QStringLiteral("  130, 143, 129  %1 (a command stopped by SIGINT, SIGTERM, SIGHUP)\n")
                .arg(UpdateOutcome::code_text(UpdateOutcome::stopped));
    return help;
}

}  // namespace exit_status
