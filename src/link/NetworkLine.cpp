#include "link/NetworkLine.h"

#include "link/PortLine.h"
#include "link/TelnetComPort.h"

#include <QDebug>

NetworkLine::NetworkLine(const LineAddress &address)
    : m_address(address)
{
}

NetworkLine::~NetworkLine()
{
    close();
}

std::shared_ptr<LineCodec> NetworkLine::codec() const
{
    return m_telnet;
}

bool NetworkLine::open()
{
    // Reopening starts afresh: the old descriptor is closed, and option states from an earlier
    // Telnet session must not leak into the new one.
    close();
    m_telnet.reset();
    m_error_text.clear();
    if (!m_address.valid())
        return fail(m_address.error_text());
    const QDeadlineTimer deadline(m_open_timeout_ms);
    QString error;
    m_handle = port_line::connect_stream(m_address.host(), m_address.port(), deadline, error);
    if (m_handle < 0 && deadline.hasExpired())
        return fail(QStringLiteral("%1 gave no answer within %2 s").arg(m_address.text()).arg(m_open_timeout_ms / 1000.0));
    if (m_handle < 0)
        return fail(error);
    // The negotiation has already called fail, so its reason is kept.
    if (m_address.kind() == LineAddress::Kind::rfc2217 && !negotiate_serial_settings(deadline))
        return false;
    qDebug().noquote() << "connected to" << m_address.text();
    return true;
}

// Asks for the COM port option, answers whatever else the server says, and
// waits for its confirmation of every setting. Data the server sends before
// then is no answer to this session's requests and is dropped. The deadline
// is looked at after every read, not only after one that found nothing: a
// server that never stops sending must not hold the open past it.
bool NetworkLine::negotiate_serial_settings(const QDeadlineTimer &deadline)
{
    m_telnet = std::make_shared<TelnetComPort>();
    QByteArray outgoing = m_telnet->opening_request();
    QByteArray raw;
    QByteArray data;
    const auto always = [] { return true; };
    for (;;) {
        outgoing += m_telnet->encode(QByteArray());
        if (!outgoing.isEmpty() && !port_line::write_all(m_handle, outgoing, deadline, always, true))
            return fail(QStringLiteral("the server takes nothing from the connection"));
        outgoing.clear();
        if (!m_telnet->failure_text().isEmpty())
            return fail(m_telnet->failure_text());
        if (m_telnet->settings_confirmed())
            return true;
        if (deadline.hasExpired())
            return fail_unconfirmed();
        QString error;
        raw.truncate(0);
        if (!port_line::read_stream(m_handle, raw, deadline, error))
            return deadline.hasExpired() ? fail_unconfirmed() : fail(error);
        data.truncate(0);
        m_telnet->decode(raw.constData(), raw.size(), data);
    }
}

bool NetworkLine::fail_unconfirmed()
{
    return fail(QStringLiteral("the server did not confirm %1 within %2 s")
                    .arg(m_telnet->unconfirmed_settings())
                    .arg(m_open_timeout_ms / 1000.0));
}

bool NetworkLine::fail(const QString &reason)
{
    // close leaves the error text alone, so the reason outlives it.
    m_error_text = reason;
    close();
    return false;
}

void NetworkLine::close()
{
    if (m_handle >= 0)
        port_line::close_stream(m_handle);
    // Descriptor numbers are reused by the system; without -1 a second close, such as the
    // destructor's, could hit another file.
    m_handle = -1;
}
