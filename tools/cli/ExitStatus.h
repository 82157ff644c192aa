#pragma once

// Exit statuses of orvanetools-cli. The firmware error codes 1 to 9 keep
// their numbers, so a script can tell every failure apart.
namespace exit_status {
constexpr int success = 0;
// 1 to 9: the update run's error code (1 also: the module gave no identity).
constexpr int port_open_failed = 10;    // the port could not be opened
constexpr int port_failed = 11;         // the port failed while in use (hang-up)
constexpr int no_answer = 12;           // the module left a request unanswered
constexpr int model_mismatch = 13;      // the image, or the module, is of another model or kind
constexpr int refused = 14;             // the module refused a parameter command
constexpr int firmware_not_running = 15;  // after an update the module does not run the image
constexpr int usage = 64;               // bad command line
}  // namespace exit_status
