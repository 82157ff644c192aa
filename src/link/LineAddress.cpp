/*
 * Splits the text of a line address into kind, host and port by checking spelling alone; nothing
 * is looked up or connected here. A text without a network scheme passes through as a serial port
 * name. With a scheme, the first rule it breaks ends the parse through invalid, which records the
 * reason.
 */
#include "link/LineAddress.h"


namespace {

struct Scheme
{
    const char *prefix;
    LineAddress::Kind kind;
};

const Scheme network_schemes[] = {
    {"tcp://", LineAddress::Kind::tcp},
    {"rfc2217://", LineAddress::Kind::rfc2217},
};

// Letters, digits, hyphens and dots, as host names are written (RFC 1123).
bool is_host_name(const QString &host)
{
    // 253 characters is the longest host name DNS can carry in text form.
    if (host.isEmpty() || host.size() > 253 || host.startsWith('.') || host.startsWith('-'))
        return false;
    for (const QChar c : host) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                             || c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

// Hexadecimal groups and colons, an IPv4 tail allowed; whether the groups
// make an address the system's resolver decides when the line opens.
bool looks_like_ipv6(const QString &host)
{
    // 45 characters is the longest IPv6 text, six full groups followed by a full IPv4 tail.
    if (!host.contains(':') || host.size() > 45)
        return false;
    for (const QChar c : host) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')
                             || c == ':' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

}  // namespace

bool LineAddress::names_network_line(const QString &text)
{
    for (const Scheme &scheme : network_schemes) {
        if (text.startsWith(QLatin1String(scheme.prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The kind stays serial even if the text began with a network scheme, so callers must test valid()
// before relying on kind() or is_network(). The reason must not be empty, since valid() looks at
// nothing but the error text.
LineAddress LineAddress::invalid(const QString &text, const QString &reason)
{
    LineAddress address;
    address.m_text = text;
    address.m_error_text = QStringLiteral("%1: %2").arg(text, reason);
    return address;
}

LineAddress LineAddress::parse(const QString &text)
{
    LineAddress address;
    address.m_text = text;
    const Scheme *scheme = nullptr;
    for (const Scheme &candidate : network_schemes) {
        if (text.startsWith(QLatin1String(candidate.prefix), Qt::CaseInsensitive))
            scheme = &candidate;
    }
    // Host stays empty and port 0 for a serial name, and the name itself is not checked: even an
    // empty text counts as valid.
    if (!scheme)
        return address;

    const QString rest = text.mid(int(qstrlen(scheme->prefix)));
    QString host;
    QString port_text;
    if (rest.startsWith('[')) {
        const int close = rest.indexOf(']');
        // For "[::1]:2000" the bracket closes at index 4, the host is the 3 characters from index
        // 1 and the port starts at index 6. With nothing after the bracket, mid gives an empty
        // string and the test fails.
        if (close < 0 || rest.mid(close + 1, 1) != QLatin1String(":"))
            return invalid(text, QStringLiteral("an IPv6 address is written [ADDRESS]:PORT"));
        host = rest.mid(1, close - 1);
        port_text = rest.mid(close + 2);
        if (!looks_like_ipv6(host))
            return invalid(text, QStringLiteral("no IPv6 address between the brackets"));
    } else {
        // Splitting at the last colon leaves "::1" as the host of "::1:2000", so the colon test
        // below can point to the missing brackets.
        const int colon = rest.lastIndexOf(':');
        if (colon < 0)
            return invalid(text, QStringLiteral("the port number is missing (HOST:PORT)"));
        host = rest.left(colon);
        port_text = rest.mid(colon + 1);
        if (host.contains(':'))
            return invalid(text, QStringLiteral("an IPv6 address goes in brackets: [ADDRESS]:PORT"));
        if (!is_host_name(host))
            return invalid(text, QStringLiteral("no host name or IPv4 address before the port"));
    }
    bool number = false;
    const uint port = port_text.toUInt(&number, 10);
    // The range is tested before the cast to quint16, which would turn 65537 into 1. The sign
    // needs its own test because toUInt accepts "+80".
    if (!number || port == 0 || port > 65535 || port_text.startsWith('+'))
        return invalid(text, QStringLiteral("the port must be a number from 1 to 65535"));
    address.m_kind = scheme->kind;
    address.m_host = host;
    address.m_port = quint16(port);
    return address;
}
