#include "link/TelnetComPort.h"

#include <QDebug>
#include <QMutexLocker>
#include <QStringList>

#include <cstring>

namespace {

struct Setting
{
    quint8 command;
    quint32 value;
    int width;  // bytes of the value on the wire
    const char *name;
};

// The serial line of every module: 115200 8N1, no flow control.
const Setting settings[] = {
    {TelnetComPort::set_baud_rate, 115200, 4, "baud rate 115200"},
    {TelnetComPort::set_data_size, 8, 1, "data size 8"},
    {TelnetComPort::set_parity, 1, 1, "parity none"},
    {TelnetComPort::set_stop_size, 1, 1, "stop size 1"},
    {TelnetComPort::set_control, 1, 1, "no flow control"},
};
constexpr int setting_count = int(sizeof settings / sizeof settings[0]);
constexpr quint32 all_settings = (1u << setting_count) - 1;

constexpr char carriage_return = '\r';

quint32 value_of(const QByteArray &bytes)
{
    quint32 value = 0;
    for (const char byte : bytes)
        value = (value << 8) | quint8(byte);
    return value;
}

}  // namespace

TelnetComPort::TelnetComPort() = default;

// Options the client turns on at its own end when asked.
bool TelnetComPort::agreed_here(quint8 option)
{
    return option == option_binary || option == option_sga || option == option_com_port;
}

// Options the client lets the server turn on at its end. Echo is refused:
// the module's frames would come back mixed with its answers.
bool TelnetComPort::agreed_there(quint8 option)
{
    return option == option_binary || option == option_sga;
}

QByteArray TelnetComPort::opening_request()
{
    m_asked_here.set(option_com_port);
    m_asked_here.set(option_binary);
    m_asked_there.set(option_binary);
    const char request[] = {char(iac), char(will), char(option_com_port), char(iac), char(will),
                            char(option_binary),   char(iac), char(do_),  char(option_binary)};
    return QByteArray(request, int(sizeof request));
}

bool TelnetComPort::settings_confirmed() const
{
    return m_confirmed == all_settings;
}

QString TelnetComPort::unconfirmed_settings() const
{
    QStringList names;
    for (int i = 0; i < setting_count; ++i) {
        if (!(m_confirmed & (1u << i)))
            names << QString::fromLatin1(settings[i].name);
    }
    return names.join(QStringLiteral(", "));
}

QString TelnetComPort::failure_text() const
{
    return m_failure_text;
}

void TelnetComPort::decode(const char *raw, int size, QByteArray &data)
{
    for (int i = 0; i < size; ++i) {
        const quint8 byte = quint8(raw[i]);
        switch (m_state) {
        case State::data: {
            if (byte == iac) {
                m_state = State::command;
                break;
            }
            // Asked afresh at every byte: binary mode starts or ends right
            // after its negotiation, which may lie inside this read.
            if (m_on_there.test(option_binary)) {
                // The run of plain bytes up to the next command goes at once.
                const void *next_iac = std::memchr(raw + i, iac, size_t(size - i));
                const int run_end = next_iac ? int(static_cast<const char *>(next_iac) - raw) : size;
                data.append(raw + i, run_end - i);
                i = run_end - 1;
                break;
            }
            // Outside binary mode a CR comes as CR NUL; the NUL is no data.
            const bool nul_after_cr = m_after_cr && byte == 0;
            m_after_cr = byte == quint8(carriage_return);
            if (!nul_after_cr)
                data.append(char(byte));
            break;
        }
        case State::command:
            if (byte == iac) {
                // A doubled IAC is the data byte 0xFF.
                m_state = State::data;
                m_after_cr = false;
                data.append(char(iac));
            } else {
                take_command(byte);
            }
            break;
        case State::option:
            m_state = State::data;
            take_option(m_verb, byte);
            break;
        case State::subnegotiation:
            if (byte == iac) {
                m_state = State::subnegotiation_command;
            } else if (m_subnegotiation.size() < max_subnegotiation_bytes) {
                m_subnegotiation.append(char(byte));
            } else {
                m_subnegotiation_too_long = true;
            }
            break;
        case State::subnegotiation_command:
            if (byte == iac) {
                // A doubled IAC is a data byte 0xFF of the subnegotiation.
                m_state = State::subnegotiation;
                if (m_subnegotiation.size() < max_subnegotiation_bytes)
                    m_subnegotiation.append(char(iac));
                else
                    m_subnegotiation_too_long = true;
            } else {
                // SE ends it; anything else ends it as well (RFC 855 leaves
                // such a sequence undefined), and the command is taken.
                m_state = State::data;
                take_subnegotiation();
                if (byte != se)
                    take_command(byte);
            }
            break;
        }
    }
}

void TelnetComPort::take_command(quint8 command)
{
    m_state = State::data;
    switch (command) {
    case will:
    case wont:
    case do_:
    case dont:
        m_verb = command;
        m_state = State::option;
        return;
    case sb:
        m_subnegotiation.clear();
        m_subnegotiation_too_long = false;
        m_state = State::subnegotiation;
        return;
    default:
        // No operation, go-ahead, data mark, break and the like carry no
        // meaning for a serial line.
        return;
    }
}

void TelnetComPort::take_option(quint8 verb, quint8 option)
{
    switch (verb) {
    case do_:
        take_do(option);
        break;
    case dont:
        take_dont(option);
        break;
    case will:
        take_will(option);
        break;
    default:
        take_wont(option);
        break;
    }
}

// The server asks the client to turn an option on at its end. An answer is
// owed only when the state changes, so two ends never loop (RFC 854).
void TelnetComPort::take_do(quint8 option)
{
    const bool asked = m_asked_here.test(option);
    m_asked_here.reset(option);
    if (!agreed_here(option)) {
        reply(wont, option);
        return;
    }
    if (m_on_here.test(option))
        return;
    m_on_here.set(option);
    if (!asked)
        reply(will, option);
    if (option == option_binary)
        m_binary_out.store(true);
    if (option == option_com_port)
        queue_settings();
}

void TelnetComPort::take_dont(quint8 option)
{
    const bool asked = m_asked_here.test(option);
    m_asked_here.reset(option);
    const bool was_on = m_on_here.test(option);
    if (was_on) {
        m_on_here.reset(option);
        reply(wont, option);
    }
    if (option == option_binary)
        m_binary_out.store(false);
    if (option == option_com_port && (asked || was_on) && m_failure_text.isEmpty())
        m_failure_text = QStringLiteral("the server refused the COM port control option (RFC 2217)");
}

void TelnetComPort::take_will(quint8 option)
{
    const bool asked = m_asked_there.test(option);
    m_asked_there.reset(option);
    if (!agreed_there(option)) {
        reply(dont, option);
        return;
    }
    if (m_on_there.test(option))
        return;
    m_on_there.set(option);
    if (!asked)
        reply(do_, option);
}

void TelnetComPort::take_wont(quint8 option)
{
    m_asked_there.reset(option);
    if (!m_on_there.test(option))
        return;
    m_on_there.reset(option);
    reply(dont, option);
}

void TelnetComPort::take_subnegotiation()
{
    const QByteArray bytes = m_subnegotiation;
    m_subnegotiation.clear();
    if (m_subnegotiation_too_long || bytes.size() < 2 || quint8(bytes.at(0)) != option_com_port)
        return;
    const quint8 command = quint8(bytes.at(1));
    // Line-state and modem-state notifications, flow-control suspend and
    // resume and answers to requests never made change nothing here.
    if (command > server_offset)
        take_setting_answer(command - server_offset, bytes.mid(2));
}

// The server answers a setting with the value now in effect: another value
// than the one asked for is a refusal.
void TelnetComPort::take_setting_answer(quint8 command, const QByteArray &value)
{
    for (int i = 0; i < setting_count; ++i) {
        const Setting &setting = settings[i];
        if (setting.command != command || !m_settings_sent)
            continue;
        if (value.size() == setting.width && value_of(value) == setting.value) {
            m_confirmed |= 1u << i;
        } else if (m_failure_text.isEmpty()) {
            m_failure_text = QStringLiteral("the server refused the %1 (it answered %2)")
                                 .arg(QLatin1String(setting.name),
                                      value.size() == setting.width ? QString::number(value_of(value))
                                                                    : QString::fromLatin1(value.toHex(' ')));
        }
        return;
    }
}

void TelnetComPort::queue_settings()
{
    if (m_settings_sent)
        return;
    m_settings_sent = true;
    QByteArray request;
    for (const Setting &setting : settings) {
        QByteArray value;
        for (int shift = (setting.width - 1) * 8; shift >= 0; shift -= 8)
            value.append(char((setting.value >> shift) & 0xFF));
        request.append(char(iac)).append(char(sb)).append(char(option_com_port)).append(char(setting.command));
        append_escaped(value, request);
        request.append(char(iac)).append(char(se));
    }
    QMutexLocker locker(&m_reply_lock);
    m_replies.append(request);
}

void TelnetComPort::reply(quint8 verb, quint8 option)
{
    const char answer[] = {char(iac), char(verb), char(option)};
    QMutexLocker locker(&m_reply_lock);
    if (m_replies.size() + int(sizeof answer) > max_reply_bytes) {
        if (m_failure_text.isEmpty())
            m_failure_text = QStringLiteral("the server asks for options without end");
        return;
    }
    m_replies.append(answer, int(sizeof answer));
}

void TelnetComPort::append_escaped(const QByteArray &data, QByteArray &out) const
{
    const bool binary_out = m_binary_out.load();
    for (const char byte : data) {
        out.append(byte);
        if (quint8(byte) == iac)
            out.append(byte);
        else if (!binary_out && byte == carriage_return)
            out.append('\0');
    }
}

QByteArray TelnetComPort::encode(const QByteArray &data)
{
    QByteArray out;
    {
        QMutexLocker locker(&m_reply_lock);
        out.swap(m_replies);
    }
    out.reserve(out.size() + data.size() + 8);
    append_escaped(data, out);
    return out;
}
