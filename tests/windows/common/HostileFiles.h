#pragma once

// The Windows build's stand-in for tests/common/HostileFiles.h (CMake puts
// this folder first for the Windows tests), so that the tests which include
// it build for Windows. Under Wine a Windows program can make none of the
// Linux file's kinds but a directory and a sparse file: CreateSymbolicLinkW
// succeeds and makes nothing, and a Windows program has no FIFO. The test
// functions that make them are left out of the Windows runs (EXCEPT in
// tests/windows/CMakeLists.txt); make() fails for a kind it cannot make.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QString>

namespace hostile_files {

enum Kind { Fifo, LinkToDevZero, Directory, Sparse };

inline bool make(Kind kind, const QString &path, const QByteArray &head = {}, qint64 size = 0)
{
    switch (kind) {
    case Fifo:
    case LinkToDevZero:
        return false;
    case Directory:
        return QDir().mkdir(path);
    case Sparse: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(size);
    }
    }
    return false;
}

}  // namespace hostile_files

Q_DECLARE_METATYPE(hostile_files::Kind)
