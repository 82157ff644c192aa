#pragma once

#include "firmware/VersionBlock.h"

#include <QByteArray>
#include <QString>

// The head of a firmware image file, read once: its version block (offset
// 1536) and the model name it is built for (offset 1664, up to 128 bytes).
// The update page, the update procedure and the command line all read an
// image through this class.
class FirmwareImage
{
public:
    // Unreadable also covers a path that is no regular file: a FIFO would
    // block the reader, a device never ends; neither is an image.
    enum Status { Read, Missing, Unreadable, TooLarge };

    static constexpr int model_name_offset = 1664;
    static constexpr int model_name_length = 128;
    // The bytes of the file that are read: everything up to the model name's end.
    static constexpr int head_size = model_name_offset + model_name_length;
    // The largest image: no remote-IO module holds more flash. A larger
    // file is refused (update error code 2) before anything is sent; the
    // update reads an image whole into memory once.
    static constexpr qint64 max_size = qint64(64) * 1024 * 1024;

    // Reads the head of the image at `path`, only when it is a regular file
    // of at most max_size bytes. A short file leaves the rest of the version
    // block zero and the model name empty.
    static FirmwareImage read(const QString &path);
    // The same from the image's first bytes already in memory (at least
    // head_size of them, or the whole of a shorter image).
    static FirmwareImage from_head(const QByteArray &head);
    // The model name `image` carries (empty when it is too short).
    static QByteArray model_name_of(const QByteArray &image);

    Status status() const { return m_status; }
    const VersionBlock &version_block() const { return m_version_block; }
    const QByteArray &model_name() const { return m_model_name; }
    // The check text for the update page: "" when read, else the reason.
    QString problem_text() const;

private:
    Status m_status = Missing;
    VersionBlock m_version_block;
    QByteArray m_model_name;
};
