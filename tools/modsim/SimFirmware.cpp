/*
 * Plays the module's side of a firmware update. handle_step() chooses a handler by the first byte,
 * and the handlers build on each other's state: boot-in enters the boot loader, start opens a
 * session there, packets fill it, end checks the assembled image, and reboot adopts its version
 * block and drops the session. A refusal gives a note and no answer, except that a packet refused
 * by a configured fault is answered with the refuse byte. Held boot-ins and slow end steps finish
 * in timers, which answer through late_answer.
 */
#include "SimFirmware.h"

#include "SimFaults.h"

#include "firmware/Check16.h"
#include "firmware/ProtocolCodes.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

namespace {
// Where an application image keeps its version block.
constexpr int version_block_offset = 1536;
constexpr int version_block_length = protocol::info_answer_length;
// How often a held boot-in looks for its file.
constexpr int hold_poll_ms = 20;
// The packet confirmation of --ack-fe, which some modules send instead of
// the step number.
constexpr quint8 packet_confirm_alternative = 0xFE;
}  // namespace

// The application version is copied because a reboot may replace it, while the configuration is
// read-only here.
SimFirmware::SimFirmware(const SimConfig &config, SimFaults *faults, QObject *parent)
    : QObject(parent),
      m_config(config),
      m_faults(faults),
      m_mode(config.stay_in_boot || config.start_in_boot ? Mode::BootLoader : Mode::Application),
      m_app_version(config.app_version)
{
}

QByteArray SimFirmware::running_version() const
{
    return m_mode == Mode::BootLoader ? m_config.boot_version : m_app_version;
}

QByteArray SimFirmware::handle_step(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const quint8 requested = quint8(data.at(0));
    // The step is dropped before its handler runs, so it changes no state either: an ignored start
    // opens no session.
    if (requested == m_config.no_confirm_step) {
        emit note(QString("step %1 ignored").arg(requested));
        return {};
    }
    switch (requested) {
    case protocol::step_boot_in: return boot_in(data);
    case protocol::step_start: return start_session(data);
    case protocol::step_packet: return store_packet(data);
    case protocol::step_end: return end_session();
    case protocol::step_reboot: return reboot();
    default: return {};
    }
}

// The number follows the two code bytes with its lowest byte first: 258 goes out as 02 01 00 00.
QByteArray SimFirmware::step_answer(quint8 confirm, quint32 number)
{
    QByteArray answer;
    answer.append(char(protocol::code_update_answer)).append(char(confirm));
    for (int i = 0; i < 4; ++i)
        answer.append(char((number >> (8 * i)) & 0xFF));
    return answer;
}

// Reads from the last byte down, so 02 01 gives 258. The caller must have checked that offset +
// length lies within the bytes; a length above 4 would lose the high bytes.
quint32 SimFirmware::read_le(const QByteArray &bytes, int offset, int length)
{
    quint32 value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

QByteArray SimFirmware::boot_in(const QByteArray &data)
{
    // 01, identity (12), check16 of the identity (2).
    if (data.size() < 1 + protocol::identity_size + 2) {
        emit note("boot-in refused: request too short");
        return {};
    }
    const QByteArray identity = data.mid(1, protocol::identity_size);
    const quint16 check = quint16(read_le(data, 1 + protocol::identity_size, 2));
    if (identity != m_config.identity) {
        emit note("boot-in refused: identity " + QString::fromLatin1(identity.toHex().toUpper()));
        return {};
    }
    if (check != check16(identity)) {
        emit note(QString("boot-in refused: check %1").arg(check, 4, 16, QChar('0')));
        return {};
    }
    if (!m_config.hold_boot_in_path.isEmpty() && !QFileInfo::exists(m_config.hold_boot_in_path)) {
        confirm_boot_in_later();
        return {};
    }
    enter_boot_loader();
    return step_answer(protocol::step_boot_in);
}

void SimFirmware::enter_boot_loader()
{
    // A repeated boot-in is confirmed again, but the change of mode is noted once.
    if (m_mode != Mode::BootLoader)
        emit note("mode boot");
    m_mode = Mode::BootLoader;
}

void SimFirmware::confirm_boot_in_later()
{
    if (m_boot_in_held)
        return;  // a repeated boot-in waits with the first
    m_boot_in_held = true;
    emit note("boot-in held until " + m_config.hold_boot_in_path + " exists");
    // The timer is a child of this object and goes with it. It deletes itself through deleteLater
    // because the deletion is asked for inside its own timeout signal.
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (!QFileInfo::exists(m_config.hold_boot_in_path))
            return;
        poll->deleteLater();
        m_boot_in_held = false;
        enter_boot_loader();
        emit late_answer(step_answer(protocol::step_boot_in));
    });
    poll->start(hold_poll_ms);
}

QByteArray SimFirmware::start_session(const QByteArray &data)
{
    // 02, image size (4), check16 of the image (2).
    if (m_mode != Mode::BootLoader) {
        emit note("start refused: not in the boot loader");
        return {};
    }
    if (data.size() < 7) {
        emit note("start refused: request too short");
        return {};
    }
    const quint32 size = read_le(data, 1, 4);
    // The upper limit also keeps the rounding in packet_count() from overflowing and lets the size
    // fit the int that truncate() takes.
    if (size == 0 || size > max_image_size) {
        emit note(QString("start refused: size %1").arg(size));
        return {};
    }
    // A new start throws away the packets and any verified image of the session before it.
    m_session = UpdateSession();
    m_session.open = true;
    m_session.size = size;
    m_session.check = quint16(read_le(data, 5, 2));
    emit note(QString("session size %1 check %2").arg(size).arg(m_session.check, 4, 16, QChar('0')));
    return step_answer(protocol::step_start);
}

// Rounds up so that a partly filled last packet counts: 130 bytes in packets of 64 give (130 + 63)
// / 64 = 3, numbered 0 to 2.
quint32 SimFirmware::packet_count() const
{
    return (m_session.size + protocol::packet_size - 1) / protocol::packet_size;
}

QByteArray SimFirmware::store_packet(const QByteArray &data)
{
    // 03, 64 image bytes, packet number (4).
    if (!m_session.open || data.size() < 1 + protocol::packet_size + 4) {
        emit note("packet refused: no session or request too short");
        return {};
    }
    const quint32 number = read_le(data, 1 + protocol::packet_size, 4);
    if (number >= packet_count()) {
        emit note(QString("packet refused: number %1 of %2").arg(number).arg(packet_count()));
        return {};
    }
    // A packet refused here is not stored, so unless it is sent again the end step finds it
    // missing.
    if (m_faults && m_faults->refuse_this_packet())
        return step_answer(m_config.refuse_byte, number);
    // Packets may come in any order, and one sent twice replaces its earlier copy.
    m_session.packets.insert(number, data.mid(1, protocol::packet_size));
    return step_answer(m_config.ack_fe ? packet_confirm_alternative : protocol::step_packet, number);
}

QByteArray SimFirmware::end_session()
{
    if (m_end_pending) {
        // A module busy with its image does not start over when asked again.
        emit note("end repeated, ignored");
        return {};
    }
    if (!m_session.open) {
        emit note("end refused: no session");
        return {};
    }
    if (m_session.verified) {
        // The image is already in place: the confirmation was lost or late.
        emit note("end repeated, already verified");
        return step_answer(protocol::step_end);
    }
    const QByteArray image = assembled_image();
    // Empty can only mean failure, since start_session() refuses a size of 0.
    if (image.isEmpty())
        return {};
    if (m_config.end_delay_seconds > 0) {
        finish_end_later(image);
        return {};
    }
    install_image(image);
    return step_answer(protocol::step_end);
}

QByteArray SimFirmware::assembled_image()
{
    QByteArray image;
    for (quint32 number = 0; number < packet_count(); ++number) {
        if (!m_session.packets.contains(number)) {
            emit note(QString("end refused: packet %1 missing").arg(number));
            return {};
        }
        image.append(m_session.packets.value(number));
    }
    // Every stored packet is full length, so the filling of the last one is cut off before the
    // check: 130 bytes arrive as 192.
    image.truncate(int(m_session.size));
    const quint16 check = check16(image);
    if (check != m_session.check) {
        emit note(QString("end refused: image check %1, announced %2")
                      .arg(check, 4, 16, QChar('0')).arg(m_session.check, 4, 16, QChar('0')));
        return {};
    }
    return image;
}

void SimFirmware::install_image(const QByteArray &image)
{
    // From here on a repeated end step is confirmed without assembling the image again. A failure
    // to save the file does not undo this.
    m_session.verified = true;
    m_session.image = image;
    emit note("image verified");
    save_image(image);
}

void SimFirmware::finish_end_later(const QByteArray &image)
{
    m_end_pending = true;
    emit note(QString("end delayed %1 s").arg(m_config.end_delay_seconds));
    // The count is kept by value and compared when the timer fires. After a reboot m_end_pending
    // may already belong to a newer end step, which the old timer must not clear.
    const quint32 restarts = m_restarts;
    // The delay is cut to whole milliseconds and is at least 1: 0.0004 s would otherwise become 0.
    QTimer::singleShot(qMax(1, int(m_config.end_delay_seconds * 1000)), this, [this, image, restarts] {
        if (restarts != m_restarts)
            return;  // rebooted meanwhile
        m_end_pending = false;
        install_image(image);
        emit late_answer(step_answer(protocol::step_end));
    });
}

void SimFirmware::save_image(const QByteArray &image)
{
    if (m_config.save_image_path.isEmpty())
        return;
    QSaveFile file(m_config.save_image_path);
    // QSaveFile replaces the target only on commit(), so a failed write leaves an existing file as
    // it was.
    if (file.open(QIODevice::WriteOnly) && file.write(image) == image.size() && file.commit()) {
        emit note("image saved " + m_config.save_image_path);
        return;
    }
    const QString message = "image not saved to " + m_config.save_image_path + ": " + file.errorString();
    emit note(message);
    std::fprintf(stderr, "orvane-modsim: %s\n", qPrintable(message));
}

QByteArray SimFirmware::reboot()
{
    // This must come before the session is reset, which drops the image. An image that was not
    // verified, or that ends before its version block does, leaves the old version in place.
    if (m_session.verified && m_session.image.size() >= version_block_offset + version_block_length) {
        m_app_version = m_session.image.mid(version_block_offset, version_block_length);
        emit note("application version " + QString::fromLatin1(m_app_version.left(22).constData()));
    }
    m_session = UpdateSession();
    if (m_end_pending)
        emit note("reboot drops the unfinished end step");
    m_end_pending = false;
    ++m_restarts;
    // With stay_in_boot the mode is kept, though the session is gone and the version may have
    // changed; start_in_boot does not hold the module here.
    if (!m_config.stay_in_boot && m_mode != Mode::Application) {
        m_mode = Mode::Application;
        emit note("mode application");
    }
    return step_answer(protocol::step_reboot);
}
