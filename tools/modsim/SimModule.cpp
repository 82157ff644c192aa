/*
 * Answers the requests a module receives. handle() picks a branch by the first payload byte and
 * hands on the rest without it; a branch with nothing to say returns an empty list. Info and
 * application-data answers are built as a short variable part, then padded with zeros or cut to a
 * fixed length by info_answer() or common_answer(). Status chunks are read from the same record
 * that parameter commands and set_status_field() change, so a change shows in the next chunk.
 */
#include "SimModule.h"

#include "firmware/ProtocolCodes.h"

namespace parameter {
// The first three are commands, read from byte 1 of a parameter request; the last is the result
// sent back for any other command.
constexpr quint8 factory_restore = 0x55;
constexpr quint8 save = 0xAA;
constexpr quint8 restart = 0x88;
constexpr quint8 unknown_command = 0x00;
}  // namespace parameter

namespace {
// Byte 1 of the model answer: the model name follows.
constexpr quint8 model_follows = 0x01;
// Byte 1 of a status chunk answer: whether the chunk holds record bytes.
constexpr quint8 chunk_has_bytes = 0x01;
constexpr quint8 chunk_empty = 0x00;
// Byte 1 of a calibration answer once the calibration has ended.
constexpr quint8 calibration_ended = 0x00;
// Record bytes in one status chunk answer at most.
constexpr int max_chunk = 60;
}  // namespace

SimModule::SimModule(const SimConfig &config, SimFaults *faults, QObject *parent)
    : QObject(parent),
      m_config(config),
      m_firmware(config, faults)
{
    connect(&m_firmware, &SimFirmware::note, this, &SimModule::note);
    connect(&m_firmware, &SimFirmware::late_answer, this, &SimModule::late_answer);
    for (const auto &field : config.status_fields)
        m_record.set_field(field.first, field.second);
    // Copied after the configured fields are in, so a factory restore returns to the values given
    // at the start. Later set_status_field() calls change only m_record.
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
    switch (quint8(payload.at(0))) {
    case protocol::code_query:
        return handle_query(data);
    case protocol::code_update_step: {
        // A step without an answer must become an empty list, not a list holding one empty
        // payload.
        const QByteArray answer = m_firmware.handle_step(data);
        return answer.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{answer};
    }
    case protocol::code_test:
        return {char(protocol::code_test_result) + data.leftJustified(protocol::test_result_length, '\0', true)};
    case protocol::code_common:
        return handle_common(data);
    default:
        return {};  // heartbeat answers, output notices and unknown codes
    }
}

// ---- queries ----

QList<QByteArray> SimModule::handle_query(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    switch (quint8(data.at(0))) {
    case protocol::query_application_info:
        return {info_answer(m_firmware.running_version())};
    case protocol::query_boot_info:
        return {info_answer(m_config.boot_version)};
    case protocol::query_identity:
        return {identity_answer()};
    default:
        return {};
    }
}

QByteArray SimModule::identity_answer() const
{
    // The identity fills the last 12 of the 64 data bytes.
    return info_answer(QByteArray(protocol::info_answer_length - protocol::identity_size, '\0') + m_config.identity);
}

QByteArray SimModule::info_answer(const QByteArray &block)
{
    return char(protocol::code_info) + block.leftJustified(protocol::info_answer_length, '\0', true);
}

// ---- application data ----

QList<QByteArray> SimModule::handle_common(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const quint8 request = quint8(data.at(0));
    // The boot loader tells its model, unless told not to, and knows
    // nothing of application data.
    const bool in_boot_loader = m_firmware.mode() == SimFirmware::Mode::BootLoader;
    // no_model silences identification in both modes, boot_no_model only in the boot loader. The
    // check after this one lets identification through there and drops all other requests.
    if (request == protocol::common_identification
        && (m_config.no_model || (in_boot_loader && m_config.boot_no_model)))
        return {};
    if (in_boot_loader && request != protocol::common_identification)
        return {};
    QByteArray answer;
    switch (request) {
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
    return char(protocol::code_common_answer) + data.leftJustified(protocol::common_answer_length, '\0', true);
}

QByteArray SimModule::identification_answer() const
{
    QByteArray data;
    data.append(char(protocol::common_identification)).append(char(model_follows)).append(m_config.model);
    return common_answer(data);
}

// A short request is padded to six bytes, so missing fields read as zero instead of past the end.
QByteArray SimModule::status_chunk_answer(const QByteArray &data) const
{
    // 04 00, offset (2), count, sequence.
    const QByteArray request = data.leftJustified(6, '\0', false);
    const int offset = int(SimFirmware::read_le(request, 2, 2));
    const int wanted = quint8(request.at(4));
    // The least of what was asked for, 60 and what is left of the record, and not below zero. In
    // the 284-byte record, offset 240 with 60 wanted gives 284 - 240 = 44 bytes; offset 300 gives
    // -16, so 0 bytes and chunk_empty.
    const int count = qBound(0, qMin(qMin(wanted, max_chunk), SimStatusRecord::size - offset), max_chunk);
    QByteArray answer;
    answer.append(char(protocol::common_status_chunk)).append(char(count > 0 ? chunk_has_bytes : chunk_empty));
    // A configured chunk_count replaces the count byte alone; the flag before it and the record
    // bytes after it still follow the real count.
    const int claimed = m_config.chunk_count >= 0 ? m_config.chunk_count : count;
    answer.append(request.mid(2, 2)).append(char(claimed)).append(request.at(5));
    answer.append(m_record.chunk(offset, count));
    return common_answer(answer);
}

// The record changes only when the configured result is parameter_success; other results go back
// with the record untouched. An unrecognised command overrides the configured result.
QByteArray SimModule::parameter_answer(const QByteArray &data)
{
    const quint8 command = data.size() > 1 ? quint8(data.at(1)) : 0;
    quint8 result = m_config.param_result;
    const bool succeeds = result == SimConfig::parameter_success;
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

// No timer ends a calibration: the end is noticed, and noted, when the next calibration request
// comes in. A start during a run leaves the clock alone. The start is handled before the time
// check, so with a calibration time of 0 a single request both starts and ends it and is answered
// as ended.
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
    const quint8 state = m_calibrating ? protocol::calibration_running : calibration_ended;
    QByteArray answer;
    answer.append(char(protocol::common_calibration)).append(char(state));
    return common_answer(answer);
}
