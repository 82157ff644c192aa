/*
 * Builds the adapter's parameter command and checks the texts that go into it. build() starts from
 * a zeroed message, sets the code and the command byte, and for a save fills the address and
 * number slots from the list. It refuses nothing itself; that is left to refusal(), which runs its
 * checks in stages and returns the first failure, and to problem(), which passes on only the
 * message.
 */
#include "iomodule/ParameterCommand.h"

#include <QCoreApplication>

#include <QRegularExpression>

#include <limits>

namespace {
// Parameter index and where a save puts it in the command.
constexpr int address_slots[][2] = {{0, 2}, {2, 8}, {4, 14}};
// An address takes four bytes and a number two, so the two slot tables together fill bytes 2 to 23
// without gap or overlap. A changed offset must keep that.
constexpr int number_slots[][2] = {{1, 6}, {3, 12}, {5, 18}, {6, 20}, {7, 22}};
constexpr int base_indexes[] = {1, 3, 5, 7};
constexpr int keep_index = 6;
constexpr int reserved_low = 8192;
constexpr int reserved_high = 12288;
constexpr long long u16_max = 65535;

QString base_name(int index)
{
    switch (index) {
    case 1: return QStringLiteral("DI");
    case 3: return QStringLiteral("DO");
    case 5: return QStringLiteral("AI");
    default: return QStringLiteral("AO");
    }
}

QString address_message(int index)
{
    switch (index) {
    case 0: return QCoreApplication::translate("ParameterCommand", "IP地址非法!");
    case 2: return QCoreApplication::translate("ParameterCommand", "子网掩码非法!");
    default: return QCoreApplication::translate("ParameterCommand", "网关非法!");
    }
}
}  // namespace

quint8 ParameterCommand::command_byte(int type)
{
    switch (type) {
    case Restore: return restore_byte;
    case Save: return save_byte;
    default: return restart_byte;
    }
}

QByteArray ParameterCommand::address_bytes(const QString &text)
{
    QByteArray bytes(4, '\0');
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        bytes[i] = char(parts.at(i).toInt() & 0xFF);
    return bytes;
}

void ParameterCommand::put_u16(QByteArray &bytes, int offset, const QString &text)
{
    // Low byte first: "8000" is 0x1F40 and goes out as 40 1F. Text that is no number gives 0.
    const int value = text.toInt();
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char((value >> 8) & 0xFF);
}

QByteArray ParameterCommand::build(int type, const QStringList &parameters)
{
    QByteArray bytes(message_size, '\0');
    bytes[0] = code;
    bytes[1] = char(command_byte(type));
    if (type != Save)
        return bytes;
    for (const auto &slot : address_slots)
        bytes.replace(slot[1], 4, address_bytes(parameters.value(slot[0])));
    for (const auto &slot : number_slots)
        put_u16(bytes, slot[1], parameters.value(slot[0]));
    return bytes;
}

bool ParameterCommand::is_success(const QByteArray &answer)
{
    // The size is tested first, since at(1) needs two bytes; a shorter answer counts as a failure.
    return answer.size() > 1 && quint8(answer.at(1)) == success_byte;
}

bool ParameterCommand::is_address(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    // The pattern only limits a part to three digits, so "999" gets this far and is stopped by its
    // value.
    for (int part = 1; part <= 4; ++part) {
        if (match.captured(part).toInt() > 255)
            return false;
    }
    return true;
}

bool ParameterCommand::is_number(const QString &text, EmptyNumbers empty)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (text.isEmpty())
        return empty == EmptyNumbers::allowed;
    return digits.match(text).hasMatch();
}

long long ParameterCommand::number_value(const QString &text)
{
    // Digits too many for 64 bits are still a number above every limit; an
    // empty text (where it may pass) is 0.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    return ok ? value : std::numeric_limits<long long>::max();
}

QString ParameterCommand::problem(const QStringList &parameters, EmptyNumbers empty)
{
    return refusal(parameters, empty).message;
}

ParameterCommand::Refusal ParameterCommand::refusal(const QStringList &parameters, EmptyNumbers empty)
{
    // The at() calls below rely on a full list, so this check has to stay first.
    if (parameters.size() != parameter_count)
        return {QCoreApplication::translate("ParameterCommand", "参数数量错误!"), -1};
    // Both ends of the reserved range are refused: 8191 and 12289 pass, 8192 and 12288 do not.
    // Text such as "abc" gets the largest value from number_value(), which lies outside the range,
    // so is_number() has to catch it.
    for (int index : base_indexes) {
        const QString &text = parameters.at(index);
        const long long value = number_value(text);
        if (!is_number(text, empty) || (value >= reserved_low && value <= reserved_high))
            return {base_name(index) + QCoreApplication::translate("ParameterCommand", "基地址非法!"), index};
    }
    // A separate pass, so a malformed or reserved base address is reported before any overflow:
    // with DI 70000 and DO 9000 the refusal names DO, index 3.
    for (int index : base_indexes) {
        if (number_value(parameters.at(index)) > u16_max)
            return {base_name(index) + QCoreApplication::translate("ParameterCommand", "基地址溢出"), index};
    }
    const QString &keep = parameters.at(keep_index);
    if (!is_number(keep, empty) || number_value(keep) > u16_max)
        return {QCoreApplication::translate("ParameterCommand", "数值溢出"), keep_index};
    for (const auto &slot : address_slots) {
        if (!is_address(parameters.at(slot[0])))
            return {address_message(slot[0]), slot[0]};
    }
    return {};
}
