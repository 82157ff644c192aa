/*
 * Builds start and poll messages of one fixed length that differ only in byte 1, and reads the
 * same byte of an answer to see whether the calibration has ended.
 */
#include "iomodule/CalibrationCommand.h"

namespace {
constexpr char calibration_code = char(protocol::common_calibration);
constexpr char still_running = char(protocol::calibration_running);
}  // namespace

QByteArray CalibrationCommand::command(char action)
{
    QByteArray bytes(message_size, '\0');
    bytes[0] = calibration_code;
    bytes[1] = action;
    return bytes;
}

QByteArray CalibrationCommand::start()
{
    return command(char(protocol::calibration_start));
}

QByteArray CalibrationCommand::poll()
{
    return command(char(protocol::calibration_poll));
}

bool CalibrationCommand::is_end(const QByteArray &answer)
{
    // The size is tested first, so a short or empty answer never reaches at(1).
    return answer.size() == message_size && answer.at(1) != still_running;
}
