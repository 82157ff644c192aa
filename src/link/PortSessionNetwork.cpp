// A session's network line (a serial device server): opened apart from the
// local serial port, whose opening is in PortSession.cpp.
#include "link/PortSession.h"

#include "link/LineAddress.h"
#include "link/NetworkLine.h"
#include "link/VxPtl.h"

// A network line has no port object: the engine's thread reads the
// connection from the start, and every frame is written to it directly.
bool PortSession::open_network_line()
{
    return open_connected(connect_network_line(m_port_name, m_network_open_timeout_ms));
}

std::unique_ptr<NetworkLine> PortSession::connect_network_line(const QString &port_name, int timeout_ms)
{
    auto line = std::make_unique<NetworkLine>(LineAddress::parse(port_name));
    line->set_open_timeout_ms(timeout_ms);
    line->open();
    return line;
}

bool PortSession::open_connected(std::unique_ptr<NetworkLine> line)
{
    if (!line->is_open())
        return fail_to_open(line->error_text());
    m_network_line = std::move(line);
    m_codec = m_network_line->codec();
    m_line_handle = m_network_line->handle();
    m_write_failed = false;
    m_engine = new VxPtl();
    if (m_writes == FrameWrites::sending_thread)
        connect_engine_frames();
    if (!engine_reads_line(true)) {
        close_port();
        release_engine();
        return fail_to_open(QStringLiteral("no way to wait for the connection's bytes"));
    }
    return true;
}
