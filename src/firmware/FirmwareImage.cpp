/*
 * Reads only the first 1792 bytes of an image file and cuts the version block and model name out
 * of them. The path must open as a regular file within the size limit before a byte is read.
 */
#include "firmware/FirmwareImage.h"

#include "firmware/RegularFile.h"

#include <QCoreApplication>
#include <QFile>

FirmwareImage FirmwareImage::read(const QString &path)
{
    FirmwareImage image;
    QFile file;
    const RegularFile::Status status = RegularFile::open(file, path);
    if (status == RegularFile::Missing)
        return image;
    // A FIFO or a device is no image; opening one would block the window.
    if (status != RegularFile::Opened) {
        image.m_status = Unreadable;
        return image;
    }
    // A file of exactly max_size bytes still passes.
    if (file.size() > max_size) {
        image.m_status = TooLarge;
        return image;
    }
    const QByteArray head = file.read(head_size);
    file.close();
    return from_head(head);
}

FirmwareImage FirmwareImage::from_head(const QByteArray &head)
{
    FirmwareImage image;
    image.m_version_block = VersionBlock(head.mid(VersionBlock::image_offset, VersionBlock::size));
    image.m_model_name = model_name_of(head);
    image.m_status = Read;
    return image;
}

QByteArray FirmwareImage::model_name_of(const QByteArray &image)
{
    // mid() clamps at the end of the bytes, so a short image gives a short or empty field. A name
    // that fills all 128 bytes has no terminating zero and is taken whole.
    const QByteArray field = image.mid(model_name_offset, model_name_length);
    const int zero = field.indexOf('\0');
    return zero < 0 ? field : field.left(zero);
}

QString FirmwareImage::problem_text() const
{
    switch (m_status) {
    case Missing:
    case TooLarge: return QCoreApplication::translate("FirmwareImage", "固件不存在!");
    case Unreadable: return QCoreApplication::translate("FirmwareImage", "固件打开异常!");
    default: return QString();
    }
}
