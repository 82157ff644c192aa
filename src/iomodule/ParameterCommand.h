#pragma once

#include "firmware/ProtocolCodes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The adapter's parameter commands (factory restore, save, restart) and the
// reading of their answer. The eight parameters travel as texts in the order
// of StatusRecord::parameter_texts(): IP, DI, mask, DO, gateway, AI, keep, AO.
class ParameterCommand
{
public:
    enum Type { Restore = 0, Save = 1, Restart = 2 };

    static constexpr int message_size = protocol::common_request_length;
    static constexpr int parameter_count = 8;
    static constexpr char code = char(protocol::common_parameters);
    static constexpr quint8 restore_byte = 0x55;
    static constexpr quint8 save_byte = 0xAA;
    static constexpr quint8 restart_byte = 0x88;
    static constexpr quint8 success_byte = 0xBB;

    // The 66-byte command; any type other than Restore and Save restarts.
    // `parameters` is only read for Save; missing entries count as empty.
    static QByteArray build(int type, const QStringList &parameters = {});
    // The four bytes of a dotted address: each of the first four parts in
    // base 10, low 8 bits; missing or non-numeric parts give 0.
    static QByteArray address_bytes(const QString &text);
    static bool is_success(const QByteArray &answer);

    // Whether an empty base address or keep time passes the checks (it is
    // then sent as 0). The parameter page lets it pass; the command line,
    // where an empty option is a slip, refuses it.
    enum class EmptyNumbers { refused, allowed };

    // The checks made before a save, by the parameter page and by the
    // command line alike, in this order: base addresses outside 8192..12288
    // and at most 65535, keep time at most 65535, then complete addresses
    // (four numbers 0..255). Numbers must be digits only.
    // Returns the message to show, or an empty string when the set is good.
    static QString problem(const QStringList &parameters, EmptyNumbers empty = EmptyNumbers::refused);

    // The same checks, also naming the parameter at fault: its index in the
    // order above, -1 when the set is good or has the wrong number of entries.
    struct Refusal
    {
        QString message;
        int index = -1;
    };
    static Refusal refusal(const QStringList &parameters, EmptyNumbers empty = EmptyNumbers::refused);

private:
    static quint8 command_byte(int type);
    static void put_u16(QByteArray &bytes, int offset, const QString &text);
    static bool is_address(const QString &text);
    static bool is_number(const QString &text, EmptyNumbers empty);
    static long long number_value(const QString &text);
};
