/*
 * Ties option names to SimConfig fields through member pointers, with one table for each value
 * type, and turns option text into checked values. A row's field is reached as config.*field, so
 * its type must match the table's. The readers return false and leave the output untouched when
 * they refuse a text.
 */
#include "SimSettingTable.h"

#include <QRegularExpression>

namespace {
constexpr int max_count = 1000000;
// The session turns seconds into int milliseconds; a million seconds is 1,000,000,000 ms, which
// still fits 32 bits.
constexpr double max_seconds = 1e6;
constexpr int max_payload_bytes = 256;
}  // namespace

// Built on the first call and kept for the whole run, so references to it stay valid. Each row
// gives name, lowest and highest value, both inclusive.
const std::vector<SimSettingTable::WholeNumber> &SimSettingTable::whole_numbers()
{
    static const std::vector<WholeNumber> table = {
        {"drop-every", 1, max_count, &SimConfig::drop_every},
        {"corrupt-every", 1, max_count, &SimConfig::corrupt_every},
        {"refuse-every", 1, max_count, &SimConfig::refuse_every},
        {"no-confirm", 1, 5, &SimConfig::no_confirm_step},
        {"baud", 50, 10000000, &SimConfig::baud},
        {"chunk-count", 0, 255, &SimConfig::chunk_count},
        {"truncate-answers", 1, 1000, &SimConfig::truncate_answers},
        {"busy-step", 1, 5, &SimConfig::busy_step},
    };
    return table;
}

const std::vector<SimSettingTable::Byte> &SimSettingTable::bytes()
{
    static const std::vector<Byte> table = {
        {"refuse-byte", &SimConfig::refuse_byte},
        {"param-result", &SimConfig::param_result},
    };
    return table;
}

const std::vector<SimSettingTable::Flag> &SimSettingTable::flags()
{
    static const std::vector<Flag> table = {
        {"silent", &SimConfig::silent},
        {"noise", &SimConfig::noise},
        {"ack-fe", &SimConfig::ack_fe},
        {"no-read", &SimConfig::no_read},
    };
    return table;
}

// The session takes 0 as off for heartbeat, hangup-after and busy-time, and as no wait for
// answer-delay.
const std::vector<SimSettingTable::Seconds> &SimSettingTable::times()
{
    static const std::vector<Seconds> table = {
        {"calibration-time", &SimConfig::calibration_seconds},
        {"heartbeat", &SimConfig::heartbeat_seconds},
        {"hangup-after", &SimConfig::hangup_after_seconds},
        {"busy-time", &SimConfig::busy_seconds},
        {"end-delay", &SimConfig::end_delay_seconds},
        {"answer-delay", &SimConfig::answer_delay_seconds},
    };
    return table;
}

bool SimSettingTable::read_whole_number(const QString &text, int minimum, int maximum, int &value)
{
    bool ok = false;
    // Base 0 goes by the prefix, as in C: "0x1F" gives 31, and a leading zero means octal, so
    // "010" gives 8.
    const int parsed = text.toInt(&ok, 0);
    // A failed parse yields 0, which can lie within the range, so ok must be tested too.
    if (!ok || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

bool SimSettingTable::read_byte(const QString &text, quint8 &value)
{
    int byte = 0;
    if (!read_whole_number(text, 0, 255, byte))
        return false;
    // The range was checked as int; narrowing first would turn 256 into 0.
    value = quint8(byte);
    return true;
}

bool SimSettingTable::read_seconds(const QString &text, double &value)
{
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || parsed < 0 || parsed > max_seconds)
        return false;
    value = parsed;
    return true;
}

bool SimSettingTable::read_payload(const QString &text, QByteArray &payload)
{
    QString digits = text;
    digits.remove(' ');
    // The limit counts digits, two to a byte, so 512 pass.
    if (digits.isEmpty() || digits.size() % 2 != 0 || digits.size() > 2 * max_payload_bytes
        || !QRegularExpression("^[0-9A-Fa-f]+$").match(digits).hasMatch())
        return false;
    payload = QByteArray::fromHex(digits.toLatin1());
    return true;
}
