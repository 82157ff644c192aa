#pragma once

#include "firmware/VersionBlock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <limits>

class VxPtl;

// Writes a firmware image into the connected module. Runs on the engine's
// worker thread: sends through the engine's msg_push, receives through its
// take_frame and reports through the engine's signals.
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
        step_boot_in = 1,
        step_start = 2,
        step_packet = 3,
        step_end = 4,
        step_reboot = 5,
    };

    static constexpr int packet_size = 64;
    static constexpr int request_size = 70;
    static constexpr int identity_size = 12;
    static constexpr quint8 packet_accepted_alt = 0xFE;  // also confirms a packet
    static constexpr int max_unanswered_waits = 10;
    static constexpr int max_attempts = 3;
    static constexpr int model_name_offset = 1664;
    static constexpr int model_name_length = 128;
    // The largest image the procedure can read whole for the size and check
    // value of its start request: a byte string holds a little less than
    // 2 GiB. A larger one is refused with error code 2 before anything is
    // sent, instead of being announced with size 0.
    static constexpr qint64 max_image_size = qint64(std::numeric_limits<int>::max()) - 4096;

    explicit FirmwareUpdate(VxPtl *engine, QObject *parent = nullptr);

    void set_force(bool force);
    void clear_other_options();
    quint8 options() const { return m_options; }
    quint8 error_code() const { return m_error_code; }

    QByteArray query_identity();
    // With `boot_loader_waits` a module answering from its boot loader is
    // taken to wait for the image (it was left there by a failed attempt of
    // this run); otherwise such answers are waited past.
    bool check_version(bool boot_loader_waits = false);
    bool send_packets();
    bool send_image(const QByteArray &identity);
    void run_update();

    // The image's version block at its fixed offset; false (with error code
    // 2 or 3) when the file is missing, too large, or cannot be opened as a
    // regular file.
    bool read_version_block(VersionBlock &block);

    // The checks made on an image before anything is sent to the module:
    // 0 when `path` holds an application image, else error code 2, 3 or 4.
    static quint8 check_image_file(const QString &path, VersionBlock *block = nullptr);

    // The user text of an error code 1 to 9 (empty for any other value).
    static QString error_text(quint8 code);
    // Identity bytes as upper-case hex pairs joined by "-".
    static QString identity_text(const QByteArray &identity);
    // Progress of packet `number` for an image of `size` bytes, 0 to 100.
    static uchar progress(quint32 number, qint64 size);
    // A 70-byte update request: 04, step, `data`, zero bytes to the end.
    static QByteArray step_request(Step step, const QByteArray &data);
    static QByteArray boot_in_request(const QByteArray &identity);
    static QByteArray start_request(const QByteArray &image);
    static QByteArray packet_request(const QByteArray &bytes, quint32 number);
    // The model name an image carries (empty when the file is too short).
    static QByteArray image_model_name(const QByteArray &image);

private:
    bool wait_answer(quint8 code, QByteArray &answer, int min_size = 1);
    // One answer time for a frame `awaited` accepts; other valid frames are
    // dropped on the way. False when none came, or a garbled frame did.
    bool wait_for(const std::function<bool(const QByteArray &)> &awaited, QByteArray &answer);
    // Waits one answer time without counting it as a try; a frame that comes
    // in the meantime is dropped, nothing was asked.
    void pause_for_answer_time();
    bool confirm_step(Step step);
    bool send_step_request(Step step);
    bool send_start_request();
    bool check_local_version_block(VersionBlock &local);
    static quint8 read_version_block(const QString &path, VersionBlock &block);
    bool running() const;

    VxPtl *m_engine = nullptr;
    quint8 m_options = 0;
    QString m_firmware_path;
    QByteArray m_identity;  // sent with every boot-in request of a run
    quint8 m_tries = 0;
    quint8 m_error_code = no_error;
};
