#pragma once

#include "link/LineAddress.h"

#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

#include <memory>

class LineCodec;
class TelnetComPort;

// A module's line reached through a serial device server: a TCP connection,
// raw or carrying a Telnet session with the COM port control option. Opening
// connects and, for the Telnet session, sets the server's serial line to
// 115200 8N1 and waits until the server has confirmed every setting; all of
// it within open_timeout_ms. The connection's descriptor is then read and
// written like a local port's, through the codec when there is one.
class NetworkLine
{
public:
    // How long connecting and the serial settings may take together.
    static constexpr int default_open_timeout_ms = 3000;

    explicit NetworkLine(const LineAddress &address);
    ~NetworkLine();
    NetworkLine(const NetworkLine &) = delete;
    NetworkLine &operator=(const NetworkLine &) = delete;

    // Connects; on failure error_text() gives the cause.
    bool open();
    void close();

    // Tests shorten the wait for a server that does not answer.
    void set_open_timeout_ms(int ms) { m_open_timeout_ms = ms; }

    bool is_open() const { return m_handle >= 0; }
    qintptr handle() const { return m_handle; }
    // What the session adds to the line's bytes; null on a raw connection.
    std::shared_ptr<LineCodec> codec() const;
    QString error_text() const { return m_error_text; }

private:
    bool negotiate_serial_settings(const QDeadlineTimer &deadline);
    bool fail_unconfirmed();
    bool fail(const QString &reason);

    LineAddress m_address;
    int m_open_timeout_ms = default_open_timeout_ms;
    qintptr m_handle = -1;
    std::shared_ptr<TelnetComPort> m_telnet;
    QString m_error_text;
};
