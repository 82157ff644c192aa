// The line functions on systems without the POSIX calls of PortLine.cpp,
// which holds every system call on a line: nothing is written or read
// directly (frames go through QSerialPort in the port's own thread) and
// network lines cannot be opened.
#include "link/PortLine.h"

#ifndef Q_OS_UNIX

#include <QFileInfo>

namespace port_line {

namespace {
const char *const no_network_lines = "network lines are not supported on this system";
}  // namespace

QString device_key(const QString &port_name)
{
    // Links followed, as the key of PortLine.cpp: two names of one port meet.
    return QFileInfo(port_name).canonicalFilePath();
}

bool direct_writes_supported()
{
    return false;
}

bool write_all(qintptr, const QByteArray &, const QDeadlineTimer &, const std::function<bool()> &, bool)
{
    return false;
}

qintptr connect_stream(const QString &, quint16, const QDeadlineTimer &, QString &error)
{
    error = QString::fromLatin1(no_network_lines);
    return -1;
}

bool read_stream(qintptr, QByteArray &, const QDeadlineTimer &, QString &error)
{
    error = QString::fromLatin1(no_network_lines);
    return false;
}

void close_stream(qintptr) {}

LineReader::LineReader(qintptr, bool, std::shared_ptr<LineCodec>) {}
LineReader::~LineReader() = default;
void LineReader::wake() {}
void LineReader::clear_stale_wake() {}
LineReader::Result LineReader::wait_and_read(QByteArray &, int)
{
    return Result::failed;
}
LineReader::Result LineReader::read_once(QByteArray &, short)
{
    return Result::failed;
}
LineReader::Result LineReader::wait_without_line(int)
{
    return Result::failed;
}
LineReader::Result LineReader::decode(const char *, int, QByteArray &)
{
    return Result::failed;
}
void LineReader::drain_wakes() {}
void LineReader::discard_pending_input() {}
void LineReader::detach() {}
QString LineReader::failure_text() const
{
    return {};
}

}  // namespace port_line

#endif
