#pragma once

#include "SimConfig.h"
#include "SimFaults.h"
#include "SimStatusRecord.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>

// What the module does with each request: a small state machine with an
// application mode, a boot-loader mode entered by a verified boot-in, an
// update session with its announced size and check value, and a packet
// store keyed by packet number. handle() takes one received payload and
// returns the answer payloads (none, usually one).
class SimModule : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Application, BootLoader };

    static constexpr int info_length = 64;     // data bytes of a 0x01 answer
    static constexpr int common_length = 66;   // data bytes of a 0x0E answer
    static constexpr int packet_length = 64;   // image bytes in one packet
    static constexpr quint32 max_image_size = 16 * 1024 * 1024;

    // `config` must outlive the module; changes to it take effect at once.
    explicit SimModule(const SimConfig &config, SimFaults *faults, QObject *parent = nullptr);

    QList<QByteArray> handle(const QByteArray &payload);

    // Empty on success, otherwise the reason the value was refused.
    QString set_status_field(const QString &name, const QString &value);

signals:
    // A state change worth a line in the log.
    void note(const QString &text);
    // An answer given later than its request (a slow end step).
    void late_answer(const QByteArray &payload);

private:
    struct UpdateSession
    {
        bool open = false;
        quint32 size = 0;
        quint16 check = 0;
        QMap<quint32, QByteArray> packets;
        bool verified = false;
        QByteArray image;
    };

    QList<QByteArray> handle_query(const QByteArray &data);
    QList<QByteArray> handle_update_step(const QByteArray &data);
    QList<QByteArray> handle_common(const QByteArray &data);

    QByteArray boot_in(const QByteArray &data);
    // A boot-in held until the file of --hold-boot-in exists: confirmed by
    // late_answer then.
    void confirm_boot_in_later();
    QByteArray start_session(const QByteArray &data);
    QByteArray store_packet(const QByteArray &data);
    QByteArray end_session();
    // Verifies and keeps the received image: the module's "installation".
    void install_image(const QByteArray &image);
    // The end step of a module that needs a while to check and commit its
    // image: confirmed by late_answer once the delay is over.
    void finish_end_later(const QByteArray &image);
    QByteArray reboot();

    QByteArray identification_answer() const;
    QByteArray status_chunk_answer(const QByteArray &data) const;
    QByteArray parameter_answer(const QByteArray &data);
    QByteArray calibration_answer(const QByteArray &data);

    QByteArray identity_answer() const;
    QByteArray running_version() const;
    void save_image(const QByteArray &image);

    static QByteArray info_answer(const QByteArray &block);
    static QByteArray common_answer(const QByteArray &data);
    static QByteArray step_answer(quint8 confirm, quint32 number = 0);
    static quint32 read_le(const QByteArray &bytes, int offset, int length);

    SimFaults *m_faults = nullptr;
    const SimConfig &m_config;  // the session's, changed at run time by control lines
    QByteArray m_app_version;

    Mode m_mode = Mode::Application;
    SimStatusRecord m_record;
    SimStatusRecord m_factory_record;
    UpdateSession m_session;
    bool m_end_pending = false;  // a slow end step is being worked on
    bool m_boot_in_held = false;  // a held boot-in waits for its file
    quint32 m_restarts = 0;      // reboots so far: work of an earlier run is lost
    bool m_calibrating = false;
    QElapsedTimer m_calibration_clock;
};
