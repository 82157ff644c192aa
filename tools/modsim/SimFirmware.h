#pragma once

#include "SimConfig.h"

#include <QByteArray>
#include <QMap>
#include <QObject>

class SimFaults;

// What the simulated module runs and how an update replaces it: the
// application or the boot loader (entered by a verified boot-in), the
// application's version block, and the update session with its announced
// size and check value and a packet store keyed by packet number.
// handle_step() takes the data of one update step request and returns the
// answer payload, or nothing when the step is refused, ignored or answered
// later through late_answer.
class SimFirmware : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Application, BootLoader };

    static constexpr quint32 max_image_size = 16 * 1024 * 1024;

    // `config` must outlive the firmware; changes to it take effect at once.
    SimFirmware(const SimConfig &config, SimFaults *faults, QObject *parent = nullptr);

    QByteArray handle_step(const QByteArray &data);

    Mode mode() const { return m_mode; }
    // The version block of what runs now: the boot loader's or the application's.
    QByteArray running_version() const;

    static quint32 read_le(const QByteArray &bytes, int offset, int length);

signals:
    void note(const QString &text);
    // An answer given later than its request (a held boot-in, a slow end step).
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

    QByteArray boot_in(const QByteArray &data);
    // A boot-in held until the file of --hold-boot-in exists: confirmed by
    // late_answer then.
    void confirm_boot_in_later();
    void enter_boot_loader();
    QByteArray start_session(const QByteArray &data);
    QByteArray store_packet(const QByteArray &data);
    QByteArray end_session();
    // The announced image from its packets; empty with a note when one is
    // missing or the image fails its check.
    QByteArray assembled_image();
    // Verifies and keeps the received image: the module's "installation".
    void install_image(const QByteArray &image);
    // The end step of a module that needs a while to check and commit its
    // image: confirmed by late_answer once the delay is over.
    void finish_end_later(const QByteArray &image);
    void save_image(const QByteArray &image);
    QByteArray reboot();
    quint32 packet_count() const;

    static QByteArray step_answer(quint8 confirm, quint32 number = 0);

    const SimConfig &m_config;  // the session's, changed at run time by control lines
    SimFaults *m_faults = nullptr;
    Mode m_mode = Mode::Application;
    QByteArray m_app_version;
    UpdateSession m_session;
    bool m_end_pending = false;   // a slow end step is being worked on
    bool m_boot_in_held = false;  // a held boot-in waits for its file
    quint32 m_restarts = 0;       // reboots so far: work of an earlier run is lost
};
