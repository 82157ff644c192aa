#include "firmware/FirmwareUpdate.h"

#include "firmware/FirmwareImage.h"

#include <QDebug>


quint8 FirmwareUpdate::read_error(const FirmwareImage &image)
{
    switch (image.status()) {
    case FirmwareImage::Missing:
        qDebug() << "bin no exits";
        return error_image_missing;
    case FirmwareImage::TooLarge:
        qDebug() << "bin file too large";
        return error_image_missing;
    case FirmwareImage::Unreadable:
        qDebug() << "bin file cannot be opened as a regular file";
        return error_image_unreadable;
    case FirmwareImage::Read:
        break;
    }
    return no_error;
}

quint8 FirmwareUpdate::check_image(const FirmwareImage &image)
{
    const quint8 error = read_error(image);
    if (error != no_error) {
        qDebug() << "faild to get local version";
        return error;
    }
    if (!image.version_block().is_application()) {
        qDebug() << "local file error!";
        return error_image_unknown;
    }
    return no_error;
}

quint8 FirmwareUpdate::check_image_file(const QString &path, VersionBlock *block)
{
    const FirmwareImage image = FirmwareImage::read(path);
    if (block)
        *block = image.version_block();
    return check_image(image);
}
