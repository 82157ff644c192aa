#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Opens the files a user names (firmware images) or that lie beside the
// program (the model list) for reading, and only when they are regular
// files. A FIFO would block open() until a writer comes, a device such as
// /dev/zero never ends; neither is an image or a list. The check is made on
// the opened descriptor, which was opened without blocking, so nothing can
// be swapped in between. Writes the program's own small files (the start
// marker) the same way, never through a symbolic link.
// The one platform class for files: every system call on a file (not the
// port) is made in RegularFilePosix.cpp or RegularFileWindows.cpp.
class RegularFile
{
public:
    enum Status { Opened, Missing, NotRegular, Unreadable, TooLarge };

    // Opens `path` read-only into `file` when it is a regular file.
    static Status open(QFile &file, const QString &path);

    // Reads a whole regular file of at most `max_size` bytes into `content`.
    static Status read_bounded(const QString &path, qint64 max_size, QByteArray &content);

    // Reads on from the opened `file` until its end, but never more than
    // `limit` bytes. Room is set aside for what the file holds, not for the
    // limit (which may be many times a firmware image).
    static QByteArray read_up_to(QFile &file, qint64 limit);

    // Why a file was not read, for messages ("" when it was).
    static QString status_text(Status status);

    // Writes `content` to the regular file at `path`, never through a
    // symbolic link (which could point at any file of the user) and never
    // blocking on a FIFO put there. A link in the file's place is replaced
    // by a regular file. False with `error` set when it was not written.
    static bool write(const QString &path, const QByteArray &content, QString &error);

    // What is at `path` itself (a link is not followed): false when nothing
    // is; otherwise whether it is a regular file and the user id of its owner.
    static bool entry(const QString &path, bool &regular, uint &owner_id);

    // The effective user id of this process (0 on Windows, which keeps none
    // for files).
    static uint user_id();

    // Where the user's programs keep their state, such as the service log:
    // $XDG_STATE_HOME (~/.local/state) on POSIX, %LOCALAPPDATA% on Windows.
    static QString state_directory();
};
