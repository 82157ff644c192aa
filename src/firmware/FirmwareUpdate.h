#pragma once

#include "firmware/StepExchange.h"
#include "firmware/UpdateRequests.h"
#include "firmware/VersionBlock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class FirmwareImage;
class FirmwareSnapshot;
class UpdateChannel;

// Writes a firmware image into the connected module. Runs on the engine's
// worker thread and talks to the module only through the engine's
// UpdateChannel: sends with msg_push, receives with take_frame and reports
// through the engine's signals.
class FirmwareUpdate : public QObject
{
    Q_OBJECT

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

    explicit FirmwareUpdate(UpdateChannel *engine, QObject *parent = nullptr);

    void set_force(bool force);
    void clear_other_options();
    quint8 options() const { return m_options; }
    quint8 error_code() const { return m_error_code; }

    // The image every later step takes its bytes from. run_update reads
    // one from the engine's firmware path at its start; the update job
    // hands over the one it was given.
    void set_image(std::shared_ptr<const FirmwareSnapshot> image);

    QByteArray query_identity();
    // With `boot_loader_waits` a module answering from its boot loader is
    // taken to wait for the image (it was left there by a failed attempt of
    // this run); otherwise such answers are waited past.
    bool check_version(bool boot_loader_waits = false);
    // Sends the image the last start request of this attempt announced, as
    // it was read for that request.
    bool send_packets();
    bool send_image(const QByteArray &identity);
    void run_update();
    // One step with its confirmation (boot-in with the identity last given
    // to send_image or set_identity, start with the image set). Waits past
    // confirmations of other steps; after a stop request no request goes
    // out again.
    bool confirm_step(Step step);
    // The row of the update's step table that runs `step`.
    static const UpdateStep &row_of(Step step);
    void set_identity(const QByteArray &identity);

    // The image's version block at its fixed offset; false (with error code
    // 2 or 3) when the file is missing, too large, or cannot be opened as a
    // regular file.
    bool read_version_block(VersionBlock &block);

    // The checks made on an image before anything is sent to the module:
    // 0 when `path` holds an application image, else error code 2, 3 or 4.
    static quint8 check_image_file(const QString &path, VersionBlock *block = nullptr);
    // The same checks on an image already read.
    static quint8 check_image(const FirmwareImage &image);

    // The user text of an error code 1 to 9 (empty for any other value).
    static QString error_text(quint8 code);
    // What went wrong, in a few English words (empty for any other value).
    static QString error_meaning(quint8 code);

private:
    // Waits one answer time without counting it as a try; a frame that comes
    // in the meantime is dropped, nothing was asked.
    void pause_for_answer_time();
    // Asks the module's version again while it answers from its boot loader
    // (it may be restarting), at most max_unanswered_waits answers in all.
    bool wait_past_boot_loader(QByteArray &answer);
    // Takes the image as the start request announces it; false when there
    // is none to announce.
    bool announce_image();
    // A stop was asked for: the current request has had its wait, nothing
    // more goes out.
    bool stopping() const;
    bool check_local_version_block(VersionBlock &local);
    // Error code 2 or 3 when the image could not be read, else 0.
    static quint8 read_error(const FirmwareImage &image);
    bool running() const;

    UpdateChannel *m_engine = nullptr;  // the engine that owns the thread
    StepExchange m_exchange;            // holds the identity and the announced image
    quint8 m_options = 0;
    QString m_firmware_path;
    std::shared_ptr<const FirmwareSnapshot> m_image;
    // The image as read for the last start request that went out in this
    // attempt: its size and check value are what the module was told.
    std::optional<QByteArray> m_announced_image;
    quint8 m_error_code = no_error;
};
