#pragma once

#include <QByteArray>
#include <QString>

// Requests of the identification sequence and the reading of their answers.
class SyncPayloads
{
public:
    // Application data (code 0x0D): identify the model.
    static QByteArray identification_request();
    // Info queries (code 0x00).
    static QByteArray boot_info_query();
    static QByteArray application_info_query();

    // Model name of an identification answer: from byte 2 to the first zero
    // byte or the end, in the local 8-bit encoding.
    static QString model_name(const QByteArray &answer);
};
