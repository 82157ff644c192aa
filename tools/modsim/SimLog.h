#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The frame log: one line per event, "<kind> <HEX>", flushed at once so a
// test can read it while the simulator runs. Without a path it logs nothing.
class SimLog
{
public:
    explicit SimLog(const QString &path);

    bool is_open() const { return m_file.isOpen(); }
    QString error() const { return m_file.errorString(); }

    void write(const char *kind, const QByteArray &bytes);
    void note(const QString &text);

    // Upper-case hex pairs separated by single spaces.
    static QByteArray hex(const QByteArray &bytes);

private:
    QFile m_file;
};
