#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Opens the files a user names (firmware images) or that lie beside the
// program (the model list) for reading, and only when they are regular
// files. A FIFO would block open() until a writer comes, a device such as
// /dev/zero never ends; neither is an image or a list. The check is made on
// the opened descriptor, which was opened without blocking, so nothing can
// be swapped in between.
class RegularFile
{
public:
    enum Status { Opened, Missing, NotRegular, Unreadable, TooLarge };

    // Opens `path` read-only into `file` when it is a regular file.
    static Status open(QFile &file, const QString &path);

    // Reads a whole regular file of at most `max_size` bytes into `content`.
    static Status read_bounded(const QString &path, qint64 max_size, QByteArray &content);

    // Why a file was not read, for messages ("" when it was).
    static QString status_text(Status status);
};
