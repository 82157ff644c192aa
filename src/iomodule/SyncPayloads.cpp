#include "iomodule/SyncPayloads.h"

#include "firmware/VersionBlock.h"

QByteArray SyncPayloads::identification_request()
{
    return QByteArray::fromHex("030000");
}

QByteArray SyncPayloads::boot_info_query()
{
    return QByteArray(1, '\x01');
}

QByteArray SyncPayloads::application_info_query()
{
    return QByteArray(1, '\x00');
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
    return QString::fromUtf8(version.text(2)) + QLatin1Char('$') + QString::fromUtf8(version.text(3))
           + QLatin1Char('$') + QString::fromUtf8(version.text(4));
}
