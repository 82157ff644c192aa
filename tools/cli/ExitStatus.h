#pragma once

#include "firmware/UpdateOutcome.h"

#include <QString>

// Exit statuses of orvanetools-cli: the codes of the update's outcome, so a
// script can tell every failure apart, plus the command line's own.
namespace exit_status {
constexpr int success = UpdateOutcome::success;
// 1 to 9: the update run's error code (1 also: the module gave no identity).
constexpr int port_open_failed = UpdateOutcome::port_open_failed;
constexpr int port_failed = UpdateOutcome::port_failed;
constexpr int no_answer = UpdateOutcome::no_answer;
constexpr int model_mismatch = UpdateOutcome::model_mismatch;
constexpr int refused = UpdateOutcome::refused;
constexpr int firmware_not_running = UpdateOutcome::firmware_not_running;
// calibrate: the module was still calibrating when --limit was up.
constexpr int calibration_unfinished = 20;
constexpr int usage = 64;  // bad command line
// An output the command was asked for (standard output, --to FILE) could
// not be written whole.
constexpr int output_failed = 74;
// An update stopped by SIGINT, SIGTERM or SIGHUP exits with 128 + the signal.
constexpr int signalled_base = 128;

// The text of an exit status: a code's own text from the outcome table, a
// parameter command's success for 0, the command line's own for a bad
// command line, a stop for 128 + a signal.
QString text(int status);
// The list of exit statuses for --help, in the interface's language.
QString help();
}  // namespace exit_status
