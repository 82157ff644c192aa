#pragma once

// Files that are not what they claim to be, for the tests of everything that
// reads a file named by the user or lying beside the program: a FIFO (open()
// would wait for a writer), a link to a device that never ends, and a sparse
// file far larger than its few written bytes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace hostile_files {

enum Kind { Fifo, LinkToDevZero, Directory, Sparse };

// Makes a file of `kind` at `path`. `head` is written at the start of a
// sparse file, which then reaches `size` bytes.
inline bool make(Kind kind, const QString &path, const QByteArray &head = {}, qint64 size = 0)
{
    switch (kind) {
    case Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case LinkToDevZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Directory:
        return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
    case Sparse: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(size);
    }
    }
    return false;
}

}  // namespace hostile_files

Q_DECLARE_METATYPE(hostile_files::Kind)
