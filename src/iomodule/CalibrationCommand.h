#pragma once

#include "firmware/ProtocolCodes.h"

#include <QByteArray>

// Start and poll commands of an analog module's calibration, and the end
// signal in its answers.
class CalibrationCommand
{
public:
    static constexpr int message_size = protocol::common_request_length;

    static QByteArray start();
    static QByteArray poll();
    // While polling: a full answer whose byte 1 is not 0x01 ends the calibration.
    static bool is_end(const QByteArray &answer);

private:
    static QByteArray command(char action);
};
