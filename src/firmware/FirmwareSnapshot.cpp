#include "firmware/FirmwareSnapshot.h"

#include "firmware/Check16.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/RegularFile.h"
#include "firmware/UpdateOutcome.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

namespace {
constexpr quint8 code_missing = FirmwareUpdate::error_image_missing;
constexpr quint8 code_unreadable = FirmwareUpdate::error_image_unreadable;
constexpr quint8 code_unknown = FirmwareUpdate::error_image_unknown;
}  // namespace

FirmwareSnapshot FirmwareSnapshot::load(const QString &path)
{
    FirmwareSnapshot snapshot;
    QFile file;
    const RegularFile::Status status = RegularFile::open(file, path);
    if (status != RegularFile::Opened) {
        snapshot.m_error_code = status == RegularFile::Missing ? code_missing : code_unreadable;
        qDebug().noquote() << "bin file:" << RegularFile::status_text(status);
        return snapshot;
    }
    const qint64 size = file.size();
    if (size > max_size) {
        snapshot.m_error_code = code_missing;
        // The size is kept although no bytes are, so size() and bytes().size() differ for a
        // refused file.
        snapshot.m_size = size;
        snapshot.m_problem = QCoreApplication::translate("FirmwareSnapshot", "固件文件过大（%1 字节，上限 %2 字节）")
                                 .arg(size)
                                 .arg(max_size);
        qDebug() << "bin file too large:" << size;
        return snapshot;
    }
    // The file may grow while it is read: never past the bound.
    const QByteArray bytes = RegularFile::read_up_to(file, max_size + 1);
    // The one extra byte requested above reveals growth: 67108864 bytes are accepted, 67108865
    // mean the file passed the limit after the size check.
    if (bytes.size() > max_size || file.error() != QFileDevice::NoError) {
        snapshot.m_error_code = bytes.size() > max_size ? code_missing : code_unreadable;
        qDebug() << "bin file not read whole";
        return snapshot;
    }
    return from_bytes(bytes);
}

FirmwareSnapshot FirmwareSnapshot::from_bytes(const QByteArray &bytes)
{
    FirmwareSnapshot snapshot;
    snapshot.take_bytes(bytes);
    // take_bytes() must run first, as the verdict rests on the version block it fills in. An image
    // refused here keeps its bytes and derived values.
    snapshot.m_error_code = snapshot.m_version_block.is_application() ? 0 : code_unknown;
    return snapshot;
}

void FirmwareSnapshot::take_bytes(const QByteArray &bytes)
{
    m_bytes = bytes;
    m_size = bytes.size();
    const FirmwareImage head = FirmwareImage::from_head(bytes.left(FirmwareImage::head_size));
    m_version_block = head.version_block();
    m_model_name = head.model_name();
    m_check_value = check16(bytes);
    m_sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QString FirmwareSnapshot::problem_text() const
{
    if (!m_problem.isEmpty())
        return m_problem;
    return UpdateOutcome::code_text(m_error_code);
}
