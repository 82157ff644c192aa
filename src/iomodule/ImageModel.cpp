/*
 * Takes a model name from a fixed place in an image file and keeps it with a status that
 * problem_text() turns into words for the user.
 */
#include "iomodule/ImageModel.h"

#include "firmware/RegularFile.h"

#include <QFile>

ImageModel ImageModel::read(const QString &path)
{
    ImageModel image;
    QFile file;
    const RegularFile::Status status = RegularFile::open(file, path);
    if (status == RegularFile::Missing)
        return image;
    // A FIFO or a device is no image; opening one would block the window.
    if (status != RegularFile::Opened) {
        image.m_status = Unreadable;
        return image;
    }
    QByteArray field;
    // A file of exactly 1664 bytes leaves the field empty, yet the status still becomes Read.
    if (file.size() > offset && file.seek(offset))
        field = file.read(max_length);
    file.close();
    // A name filling all 128 bytes has no terminating zero: indexOf() then gives -1 and the whole
    // field is taken.
    const int end = field.indexOf('\0');
    image.m_name = QString::fromLocal8Bit(end < 0 ? field : field.left(end));
    image.m_status = Read;
    return image;
}

QString ImageModel::problem_text() const
{
    switch (m_status) {
    case Missing: return QStringLiteral("固件不存在!");
    case Unreadable: return QStringLiteral("固件打开异常!");
    default: return QString();
    }
}
