/*
 * Builds a complete line in memory and hands it to the unbuffered file in a single write, or does
 * nothing while the file is not open.
 */
#include "SimLog.h"

SimLog::SimLog(const QString &path) : m_file(path)
{
    if (!path.isEmpty())
        m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text | QIODevice::Unbuffered);
}

QByteArray SimLog::hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

void SimLog::write(const char *kind, const QByteArray &bytes)
{
    QByteArray line(kind);
    if (!bytes.isEmpty())
        line += ' ' + hex(bytes);
    if (m_file.isOpen())
        m_file.write(line + '\n');
}

void SimLog::note(const QString &text)
{
    if (m_file.isOpen())
        m_file.write("note " + text.toUtf8() + '\n');
}
