#include "iomodule/SyncPayloads.h"

#include "firmware/ProtocolCodes.h"

QByteArray SyncPayloads::identification_request()
{
    return protocol::model_query_data();
}

QByteArray SyncPayloads::boot_info_query()
{
    return protocol::boot_info_query_data();
}

QByteArray SyncPayloads::application_info_query()
{
    return protocol::application_info_query_data();
}

QString SyncPayloads::model_name(const QByteArray &answer)
{
    return QString::fromLocal8Bit(protocol::model_name(answer));
}
