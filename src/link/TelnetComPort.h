#pragma once

#include "link/LineCodec.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <bitset>

// The client's side of a Telnet session with the COM port control option
// (RFC 2217), as serial device servers offer it: asks for the option, sets
// the serial line to 115200 8N1 without flow control once the server agrees,
// and checks every setting the server confirms. Data bytes 0xFF travel
// doubled both ways; the server's other options are agreed to (binary
// transmission, suppress go-ahead) or refused as RFC 854 says; line-state
// and modem-state notifications are taken and dropped. Modem-control lines
// (DTR, RTS) are never set, so nothing waits for their confirmation.
// Pure bytes in and out: the owner of the connection moves them.
class TelnetComPort : public LineCodec
{
public:
    // Telnet commands (RFC 854).
    static constexpr quint8 iac = 255;   // "interpret as command": the next byte is a command
    static constexpr quint8 dont = 254;  // the sender wants the receiver's option off
    static constexpr quint8 do_ = 253;   // the sender wants the receiver's option on
    static constexpr quint8 wont = 252;  // the sender's option is, or stays, off
    static constexpr quint8 will = 251;  // the sender's option is, or may be, on
    static constexpr quint8 sb = 250;    // starts an option's subnegotiation
    static constexpr quint8 se = 240;    // ends it
    // Options.
    static constexpr quint8 option_binary = 0;     // eight-bit data, no CR NUL (RFC 856)
    static constexpr quint8 option_echo = 1;       // the far end echoes what it receives (RFC 857)
    static constexpr quint8 option_sga = 3;        // suppress go-ahead (RFC 858)
    static constexpr quint8 option_com_port = 44;  // COM port control (RFC 2217)
    // COM port commands from client to server; the server's answer to each
    // carries the command plus server_offset and the value now in effect.
    static constexpr quint8 set_baud_rate = 1;      // four bytes, network order
    static constexpr quint8 set_data_size = 2;      // 8: eight data bits
    static constexpr quint8 set_parity = 3;         // 1: no parity
    static constexpr quint8 set_stop_size = 4;      // 1: one stop bit
    static constexpr quint8 set_control = 5;        // 1: no flow control
    static constexpr quint8 server_offset = 100;
    // The longest subnegotiation kept; a longer one is dropped whole.
    static constexpr int max_subnegotiation_bytes = 64;
    // Answers owed to the server wait for the next write; a server that
    // keeps asking while nothing is written fails the line past this.
    static constexpr int max_reply_bytes = 4096;

    TelnetComPort();

    // What the client says first: it will speak the COM port option and
    // asks for binary transmission both ways.
    QByteArray opening_request();
    // True once the server has confirmed every serial setting.
    bool settings_confirmed() const;
    // The settings still waiting for the server's confirmation, named for a
    // message ("baud rate 115200, data size 8").
    QString unconfirmed_settings() const;

    void decode(const char *raw, int size, QByteArray &data) override;
    QByteArray encode(const QByteArray &data) override;
    QString failure_text() const override;

private:
    enum class State { data, command, option, subnegotiation, subnegotiation_command };

    static bool agreed_here(quint8 option);
    static bool agreed_there(quint8 option);
    void take_command(quint8 command);
    void take_option(quint8 verb, quint8 option);
    void take_do(quint8 option);
    void take_dont(quint8 option);
    void take_will(quint8 option);
    void take_wont(quint8 option);
    void take_subnegotiation();
    void take_setting_answer(quint8 command, const QByteArray &value);
    void queue_settings();
    void reply(quint8 verb, quint8 option);
    void append_escaped(const QByteArray &data, QByteArray &out) const;

    State m_state = State::data;
    quint8 m_verb = 0;
    bool m_after_cr = false;  // the last data byte was CR (for CR NUL outside binary mode)
    QByteArray m_subnegotiation;
    bool m_subnegotiation_too_long = false;
    std::bitset<256> m_on_here;        // our options in effect
    std::bitset<256> m_on_there;       // the server's options in effect
    std::bitset<256> m_asked_here;     // we sent WILL and wait for DO or DONT
    std::bitset<256> m_asked_there;    // we sent DO and wait for WILL or WONT
    bool m_settings_sent = false;
    quint32 m_confirmed = 0;           // bit per setting, see the table in the source
    std::atomic<bool> m_binary_out{false};
    QString m_failure_text;

    mutable QMutex m_reply_lock;  // the replies, queued by the reader and sent by the writer
    QByteArray m_replies;
};
