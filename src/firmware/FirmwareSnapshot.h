#pragma once

#include "firmware/FirmwareImage.h"
#include "firmware/VersionBlock.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// An image file read whole into memory once, and checked, before the port
// is touched. Every step of an update (model check, version compare, the
// start request's size and check value, the packets) takes its bytes from
// here and never from the file again, so a file replaced or changed on disk
// after the check cannot reach the module.
class FirmwareSnapshot
{
public:
    // No remote-IO module holds more flash than this; a larger file is no
    // image, and reading it whole would only fill memory.
    static constexpr qint64 max_size = FirmwareImage::max_size;

    // Reads and checks the file at `path`. error_code() tells the outcome.
    static FirmwareSnapshot load(const QString &path);
    // The same checks on bytes already in memory.
    static FirmwareSnapshot from_bytes(const QByteArray &bytes);

    // 0 for an application image, else the update's code: 2 missing or too
    // large, 3 not a regular file or unreadable, 4 not an application image.
    quint8 error_code() const { return m_error_code; }
    bool is_usable() const { return m_error_code == 0; }
    // Why the file was refused, naming its size when it was too large; empty
    // when usable.
    QString problem_text() const;

    const QByteArray &bytes() const { return m_bytes; }
    qint64 size() const { return m_size; }
    const VersionBlock &version_block() const { return m_version_block; }
    const QByteArray &model_name() const { return m_model_name; }
    quint16 check_value() const { return m_check_value; }
    // SHA-256 of the bytes, for the records of what was written.
    const QByteArray &sha256() const { return m_sha256; }

private:
    void take_bytes(const QByteArray &bytes);

    quint8 m_error_code = 2;
    QString m_problem;
    QByteArray m_bytes;
    qint64 m_size = 0;
    VersionBlock m_version_block;
    QByteArray m_model_name;
    quint16 m_check_value = 0;
    QByteArray m_sha256;
};
