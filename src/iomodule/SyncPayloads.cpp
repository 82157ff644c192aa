#include "iomodule/SyncPayloads.h"

#include "firmware/VersionBlock.h"

#include <QStringBuilder>

// The fixed requests are literals: sent at every tick, they allocate nothing.
QByteArray SyncPayloads::identification_request()
{
    return QByteArrayLiteral("\x03\x00\x00");
}

QByteArray SyncPayloads::boot_info_query()
{
    return QByteArrayLiteral("\x01");
}

QByteArray SyncPayloads::application_info_query()
{
    return QByteArrayLiteral("\x00");
}

QString SyncPayloads::model_name(const QByteArray &answer)
{
    const QByteArray tail = answer.mid(2);
    const int end = tail.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? tail : tail.left(end));
}

QString SyncPayloads::info_text(const QByteArray &block)
{
    const VersionBlock version(block);
    // Joined in one piece (QStringBuilder), not through a temporary per part.
    return QString::fromUtf8(version.text(2)) % QLatin1Char('$') % QString::fromUtf8(version.text(3))
           % QLatin1Char('$') % QString::fromUtf8(version.text(4));
}
