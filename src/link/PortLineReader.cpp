// What the line reader does alike on every system; the system calls are in
// PortLinePosix.cpp, or PortLineWindows.cpp and the files it names.
#include "link/PortLine.h"

#include "link/LineCodec.h"

#include <QMutexLocker>

namespace port_line {

LineReader::Result LineReader::decode(const char *raw, int size, QByteArray &out)
{
    const int before = out.size();
    m_codec->decode(raw, size, out);
    const QString failure = m_codec->failure_text();
    if (!failure.isEmpty()) {
        m_failure_text = failure;
        return Result::failed;
    }
    return out.size() > before ? Result::bytes : Result::timed_out;
}

QString LineReader::failure_text() const
{
    QMutexLocker locker(&m_lock);
    return m_failure_text;
}

}  // namespace port_line
