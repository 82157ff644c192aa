#pragma once

// Firmware image files for tests: random content of a chosen size with an
// application version block at offset 1536 and a model name at 1664, so the
// module simulator's saved copy can be compared byte for byte.

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

namespace test_image {

inline QByteArray version_block(const QByteArray &text1, const QByteArray &text2, const QByteArray &text5)
{
    QByteArray block(64, '\0');
    block.replace(0, text1.size(), text1);
    block.replace(22, text2.size(), text2);
    block.replace(52, text5.size(), text5);
    return block;
}

inline QByteArray application_block()
{
    return version_block("APP.PX30", "V1.1.0", "QH-PX30");
}

inline QByteArray boot_loader_block()
{
    return version_block("KWQ.BOOT.PX30", "V0.9.0", "QH-PX30");
}

// `size` bytes; the block and the model name are written where they fit.
inline QByteArray make(int size, const QByteArray &model = "PX30-RTU-MT", const QByteArray &block = application_block(),
                       quint32 seed = 1)
{
    QRandomGenerator rng(seed);
    QByteArray image(qMax(size, 1664 + 128), '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(rng.bounded(256));
    image.replace(1536, 64, block);
    QByteArray name = model.left(128);
    name.append(QByteArray(128 - name.size(), '\0'));
    image.replace(1664, 128, name);
    return image.left(size);
}

// As make, but every byte outside the version block and the model name is
// `fill` (0xFF: the byte a Telnet session has to double).
inline QByteArray make_filled(int size, char fill, const QByteArray &model = "PX30-RTU-MT")
{
    QByteArray image(qMax(size, 1664 + 128), fill);
    image.replace(1536, 64, application_block());
    QByteArray name = model.left(128);
    name.append(QByteArray(128 - name.size(), '\0'));
    image.replace(1664, 128, name);
    return image.left(size);
}

inline bool write(const QString &path, const QByteArray &image)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(image) == image.size();
}

// Writes the image as `name` in `dir`; its path, or an empty one on failure.
inline QString write_in(const QTemporaryDir &dir, const QString &name, const QByteArray &image)
{
    const QString path = dir.filePath(name);
    return write(path, image) ? path : QString();
}

inline QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace test_image
