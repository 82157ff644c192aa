#include "SimModule.h"

#include "firmware/Check16.h"
#include "firmware/ProtocolCodes.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

namespace code {
constexpr char query = char(protocol::code_query);
constexpr char info_answer = char(protocol::code_info);
constexpr char update_step = char(protocol::code_update_step);
constexpr char step_answer = char(protocol::code_update_answer);
constexpr char test_data = char(protocol::code_test);
constexpr char test_result = char(protocol::code_test_result);
constexpr char common = char(protocol::code_common);
constexpr char common_answer = char(protocol::code_common_answer);
}  // namespace code

namespace step {
constexpr quint8 boot_in = protocol::step_boot_in;
constexpr quint8 start = protocol::step_start;
constexpr quint8 packet = protocol::step_packet;
constexpr quint8 end = protocol::step_end;
constexpr quint8 reboot = protocol::step_reboot;
constexpr quint8 packet_alternative = 0xFE;
}  // namespace step

namespace parameter {
constexpr quint8 factory_restore = 0x55;
constexpr quint8 save = 0xAA;
constexpr quint8 restart = 0x88;
constexpr quint8 unknown_command = 0x00;
}  // namespace parameter

namespace {
constexpr int version_block_offset = 1536;
constexpr int identity_length = 12;
constexpr int max_chunk = 60;
constexpr int test_result_length = 7;
}  // namespace

SimModule::SimModule(const SimConfig &config, SimFaults *faults, QObject *parent)
    : QObject(parent),
      m_faults(faults),
      m_config(config),
      m_app_version(config.app_version),
      m_mode(config.stay_in_boot || config.start_in_boot ? Mode::BootLoader : Mode::Application)
{
    for (const auto &field : config.status_fields)
        m_record.set_field(field.first, field.second);
    m_factory_record = m_record;
}

QString SimModule::set_status_field(const QString &name, const QString &value)
{
    return m_record.set_field(name, value);
}

QList<QByteArray> SimModule::handle(const QByteArray &payload)
{
    if (payload.isEmpty())
        return {};
    const QByteArray data = payload.mid(1);
    switch (payload.at(0)) {
    case code::query:
        return handle_query(data);
    case code::update_step:
        return handle_update_step(data);
    case code::test_data:
        return {code::test_result + data.leftJustified(test_result_length, '\0', true)};
    case code::common:
        return handle_common(data);
    default:
        return {};  // heartbeat answers, output notices and unknown codes
    }
}

// ---- queries (code 0x00) ----

QList<QByteArray> SimModule::handle_query(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    switch (quint8(data.at(0))) {
    case protocol::query_application_info:
        return {info_answer(running_version())};
    case protocol::query_boot_info:
        return {info_answer(m_config.boot_version)};
    case protocol::query_identity:
        return {identity_answer()};
    default:
        return {};
    }
}

QByteArray SimModule::running_version() const
{
    return m_mode == Mode::BootLoader ? m_config.boot_version : m_app_version;
}

QByteArray SimModule::identity_answer() const
{
    // The identity fills the last 12 of the 64 data bytes.
    return info_answer(QByteArray(info_length - identity_length, '\0') + m_config.identity);
}

QByteArray SimModule::info_answer(const QByteArray &block)
{
    return code::info_answer + block.leftJustified(info_length, '\0', true);
}

// ---- firmware update (code 0x04) ----

QList<QByteArray> SimModule::handle_update_step(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const quint8 requested = quint8(data.at(0));
    if (requested == m_config.no_confirm_step) {
        emit note(QString("step %1 ignored").arg(requested));
        return {};
    }
    QByteArray answer;
    switch (requested) {
    case step::boot_in: answer = boot_in(data); break;
    case step::start: answer = start_session(data); break;
    case step::packet: answer = store_packet(data); break;
    case step::end: answer = end_session(); break;
    case step::reboot: answer = reboot(); break;
    default: break;
    }
    if (answer.isEmpty())
        return {};
    return {answer};
}

QByteArray SimModule::step_answer(quint8 confirm, quint32 number)
{
    QByteArray answer;
    answer.append(code::step_answer).append(char(confirm));
    for (int i = 0; i < 4; ++i)
        answer.append(char((number >> (8 * i)) & 0xFF));
    return answer;
}

quint32 SimModule::read_le(const QByteArray &bytes, int offset, int length)
{
    quint32 value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

QByteArray SimModule::boot_in(const QByteArray &data)
{
    // 01, identity (12), check16 of the identity (2).
    if (data.size() < 1 + identity_length + 2) {
        emit note("boot-in refused: request too short");
        return {};
    }
    const QByteArray identity = data.mid(1, identity_length);
    const quint16 check = quint16(read_le(data, 1 + identity_length, 2));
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
    if (m_mode != Mode::BootLoader)
        emit note("mode boot");
    m_mode = Mode::BootLoader;
    return step_answer(step::boot_in);
}

void SimModule::confirm_boot_in_later()
{
    if (m_boot_in_held)
        return;  // a repeated boot-in waits with the first
    m_boot_in_held = true;
    emit note("boot-in held until " + m_config.hold_boot_in_path + " exists");
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (!QFileInfo::exists(m_config.hold_boot_in_path))
            return;
        poll->deleteLater();
        m_boot_in_held = false;
        if (m_mode != Mode::BootLoader)
            emit note("mode boot");
        m_mode = Mode::BootLoader;
        emit late_answer(step_answer(step::boot_in));
    });
    poll->start(20);
}

QByteArray SimModule::start_session(const QByteArray &data)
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
    if (size == 0 || size > max_image_size) {
        emit note(QString("start refused: size %1").arg(size));
        return {};
    }
    m_session = UpdateSession();
    m_session.open = true;
    m_session.size = size;
    m_session.check = quint16(read_le(data, 5, 2));
    emit note(QString("session size %1 check %2").arg(size).arg(m_session.check, 4, 16, QChar('0')));
    return step_answer(step::start);
}

QByteArray SimModule::store_packet(const QByteArray &data)
{
    // 03, 64 image bytes, packet number (4).
    if (!m_session.open || data.size() < 1 + packet_length + 4) {
        emit note("packet refused: no session or request too short");
        return {};
    }
    const quint32 number = read_le(data, 1 + packet_length, 4);
    const quint32 packet_count = (m_session.size + packet_length - 1) / packet_length;
    if (number >= packet_count) {
        emit note(QString("packet refused: number %1 of %2").arg(number).arg(packet_count));
        return {};
    }
    if (m_faults && m_faults->refuse_this_packet())
        return step_answer(m_config.refuse_byte, number);
    m_session.packets.insert(number, data.mid(1, packet_length));
    return step_answer(m_config.ack_fe ? step::packet_alternative : step::packet, number);
}

QByteArray SimModule::end_session()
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
        return step_answer(step::end);
    }
    const quint32 packet_count = (m_session.size + packet_length - 1) / packet_length;
    QByteArray image;
    for (quint32 number = 0; number < packet_count; ++number) {
        if (!m_session.packets.contains(number)) {
            emit note(QString("end refused: packet %1 missing").arg(number));
            return {};
        }
        image.append(m_session.packets.value(number));
    }
    image.truncate(int(m_session.size));
    const quint16 check = check16(image);
    if (check != m_session.check) {
        emit note(QString("end refused: image check %1, announced %2")
                      .arg(check, 4, 16, QChar('0')).arg(m_session.check, 4, 16, QChar('0')));
        return {};
    }
    if (m_config.end_delay_seconds > 0) {
        finish_end_later(image);
        return {};
    }
    install_image(image);
    return step_answer(step::end);
}

void SimModule::install_image(const QByteArray &image)
{
    m_session.verified = true;
    m_session.image = image;
    emit note("image verified");
    save_image(image);
}

void SimModule::finish_end_later(const QByteArray &image)
{
    m_end_pending = true;
    emit note(QString("end delayed %1 s").arg(m_config.end_delay_seconds));
    const quint32 restarts = m_restarts;
    QTimer::singleShot(qMax(1, int(m_config.end_delay_seconds * 1000)), this, [this, image, restarts] {
        if (restarts != m_restarts)
            return;  // rebooted meanwhile
        m_end_pending = false;
        install_image(image);
        emit late_answer(step_answer(step::end));
    });
}

void SimModule::save_image(const QByteArray &image)
{
    if (m_config.save_image_path.isEmpty())
        return;
    QSaveFile file(m_config.save_image_path);
    if (file.open(QIODevice::WriteOnly) && file.write(image) == image.size() && file.commit()) {
        emit note("image saved " + m_config.save_image_path);
        return;
    }
    const QString message = "image not saved to " + m_config.save_image_path + ": " + file.errorString();
    emit note(message);
    std::fprintf(stderr, "orvane-modsim: %s\n", qPrintable(message));
}

QByteArray SimModule::reboot()
{
    if (m_session.verified && m_session.image.size() >= version_block_offset + info_length) {
        m_app_version = m_session.image.mid(version_block_offset, info_length);
        emit note("application version " + QString::fromLatin1(m_app_version.left(22).constData()));
    }
    m_session = UpdateSession();
    if (m_end_pending)
        emit note("reboot drops the unfinished end step");
    m_end_pending = false;
    ++m_restarts;
    if (!m_config.stay_in_boot && m_mode != Mode::Application) {
        m_mode = Mode::Application;
        emit note("mode application");
    }
    return step_answer(step::reboot);
}

// ---- application data (code 0x0D) ----

QList<QByteArray> SimModule::handle_common(const QByteArray &data)
{
    // The boot loader knows nothing of application data.
    if (m_mode == Mode::BootLoader || data.isEmpty())
        return {};
    QByteArray answer;
    switch (quint8(data.at(0))) {
    case protocol::common_identification: answer = identification_answer(); break;
    case protocol::common_status_chunk: answer = status_chunk_answer(data); break;
    case protocol::common_parameters: answer = parameter_answer(data); break;
    case protocol::common_calibration: answer = calibration_answer(data); break;
    default: break;
    }
    if (answer.isEmpty())
        return {};
    return {answer};
}

QByteArray SimModule::common_answer(const QByteArray &data)
{
    return code::common_answer + data.leftJustified(common_length, '\0', true);
}

QByteArray SimModule::identification_answer() const
{
    QByteArray data;
    data.append(char(protocol::common_identification)).append(char(0x01)).append(m_config.model);
    return common_answer(data);
}

QByteArray SimModule::status_chunk_answer(const QByteArray &data) const
{
    // 04 00, offset (2), count, sequence.
    const QByteArray request = data.leftJustified(6, '\0', false);
    const int offset = int(read_le(request, 2, 2));
    const int wanted = quint8(request.at(4));
    const int count = qBound(0, qMin(qMin(wanted, max_chunk), SimStatusRecord::size - offset), max_chunk);
    QByteArray answer;
    answer.append(char(protocol::common_status_chunk)).append(char(count > 0 ? 0x01 : 0x00));
    const int claimed = m_config.chunk_count >= 0 ? m_config.chunk_count : count;
    answer.append(request.mid(2, 2)).append(char(claimed)).append(request.at(5));
    answer.append(m_record.chunk(offset, count));
    return common_answer(answer);
}

QByteArray SimModule::parameter_answer(const QByteArray &data)
{
    const quint8 command = data.size() > 1 ? quint8(data.at(1)) : 0;
    quint8 result = m_config.param_result;
    const bool succeeds = result == 0xBB;
    switch (command) {
    case parameter::factory_restore:
        if (succeeds) {
            m_record.copy_parameters_from(m_factory_record);
            emit note("factory restore");
        }
        break;
    case parameter::save:
        if (succeeds) {
            m_record.apply_saved_parameters(data);
            emit note("parameters saved");
        }
        break;
    case parameter::restart:
        if (succeeds) {
            m_record.set_field("run_time", "0");
            emit note("restart");
        }
        break;
    default:
        result = parameter::unknown_command;
        break;
    }
    QByteArray answer;
    answer.append(char(protocol::common_parameters)).append(char(result));
    return common_answer(answer);
}

QByteArray SimModule::calibration_answer(const QByteArray &data)
{
    const bool start = data.size() > 1 && quint8(data.at(1)) == protocol::calibration_start;
    if (start && !m_calibrating) {
        m_calibrating = true;
        m_calibration_clock.start();
        emit note("calibration started");
    }
    if (m_calibrating && m_calibration_clock.elapsed() >= qint64(m_config.calibration_seconds * 1000)) {
        m_calibrating = false;
        emit note("calibration ended");
    }
    QByteArray answer;
    answer.append(char(protocol::common_calibration)).append(char(m_calibrating ? protocol::calibration_running : 0x00));
    return common_answer(answer);
}
