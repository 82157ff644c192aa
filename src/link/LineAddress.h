#pragma once

#include <QString>
#include <QtGlobal>

// Where a module's line is: a local serial port (a device path or a port
// name), or a serial device server on the network, written
// "tcp://HOST:PORT" for a raw TCP connection or "rfc2217://HOST:PORT" for a
// Telnet session with the COM port control option. HOST is a host name, an
// IPv4 address or an IPv6 address in brackets ("rfc2217://[::1]:2000").
class LineAddress
{
public:
    enum class Kind {
        serial,   // a local serial port
        tcp,      // raw TCP: the bytes on the connection are the line's
        rfc2217,  // Telnet with the COM port control option
    };

    // A local port named `text`, or the network address it spells. A text
    // that starts like a network address but is not a whole one is no
    // address (valid() false, error_text() says why); any other text is a
    // local port's name.
    static LineAddress parse(const QString &text);
    // True for texts that start with one of the network schemes.
    static bool names_network_line(const QString &text);

    bool valid() const { return m_error_text.isEmpty(); }
    QString error_text() const { return m_error_text; }
    Kind kind() const { return m_kind; }
    bool is_network() const { return m_kind != Kind::serial; }
    // The host as given, without the brackets of an IPv6 address.
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    // The text the address was parsed from.
    QString text() const { return m_text; }

private:
    static LineAddress invalid(const QString &text, const QString &reason);

    QString m_text;
    Kind m_kind = Kind::serial;
    QString m_host;
    quint16 m_port = 0;
    QString m_error_text;
};
