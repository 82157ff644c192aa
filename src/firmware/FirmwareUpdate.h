#pragma once

#include "firmware/UpdateRequests.h"
#include "firmware/VersionBlock.h"

#include <QByteArray>
#include <QString>


class FirmwareImage;

// The update's codes and the checks of an image before anything is sent:
// the error codes 1 to 9 (their texts are UpdateOutcome's), the sub-codes of the update
// steps and the protocol's sizes. The update itself is UpdateJob's.
class FirmwareUpdate
{
public:
    // Outcome of a run; 0 is success.
    enum Error : quint8 {
        no_error = 0,
        error_identity = 1,
        error_image_missing = 2,
        error_image_unreadable = 3,
        error_image_unknown = 4,
        error_boot_in = 5,
        error_start = 6,
        error_packets = 7,
        error_end = 8,
        error_version_query = 9,
    };

    // Sub-codes of the update step requests and their confirmations.
    enum Step : quint8 {
        step_boot_in = update_requests::step_boot_in,
        step_start = update_requests::step_start,
        step_packet = update_requests::step_packet,
        step_end = update_requests::step_end,
        step_reboot = update_requests::step_reboot,
    };

    static constexpr int packet_size = update_requests::packet_size;
    static constexpr int request_size = update_requests::request_size;
    static constexpr int identity_size = update_requests::identity_size;
    static constexpr quint8 packet_accepted_alt = 0xFE;  // also confirms a packet
    static constexpr int max_unanswered_waits = 10;
    static constexpr int max_attempts = 3;

    // The checks made on an image before anything is sent to the module:
    // 0 when `path` holds an application image, else error code 2, 3 or 4.
    static quint8 check_image_file(const QString &path, VersionBlock *block = nullptr);
    // The same checks on an image already read.
    static quint8 check_image(const FirmwareImage &image);

private:
    // Error code 2 or 3 when the image could not be read, else 0.
    static quint8 read_error(const FirmwareImage &image);
};
