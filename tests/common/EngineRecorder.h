/*
 * Turns an engine's signals into plain strings that a test can search or compare. The constructor
 * makes the connections, the handlers append to one shared list, and the lookups read it. Signals
 * emitted before construction are missed, and queued ones appear only once the receiving thread's
 * event loop runs.
 */
#pragma once

#include "link/VxPtl.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

// Writes every signal of an engine as one text line, in arrival order, e.g.
// "frame 80 00 02 02 81", "com 01 02 ..", "arrow 1 1", "floor 105",
// "func 2 1", "mac 0A-1B-..", "finished", "error 1", "progress 5", "quit".
// Lives in the test's thread, so signals of the worker arrive queued.
class EngineRecorder : public QObject
{
public:
    explicit EngineRecorder(VxPtl *engine, QObject *parent = nullptr) : QObject(parent)
    {
        // Passing this as context runs the lambda in the recorder's thread and drops the
        // connection when the recorder is destroyed.
        connect(engine, &VxPtl::msg_frame_push, this, [this](const QByteArray &f) { add("frame", f); });
        connect(engine, &VxPtl::quit, this, [this] { lines.append("quit"); });
        // A uchar is formatted as a decimal number, not as a character: dir 2 and status 10 give
        // "arrow 2 10".
        connect(engine, &VxPtl::show_arrow_notice, this,
                [this](uchar dir, uchar status) { lines.append(QString("arrow %1 %2").arg(dir).arg(status)); });
        connect(engine, &VxPtl::show_floor_notice, this, [this](const QString &t) { lines.append("floor " + t); });
        connect(engine, &VxPtl::show_func_notice, this,
                [this](uchar func, uchar status) { lines.append(QString("func %1 %2").arg(func).arg(status)); });
        connect(engine, &VxPtl::show_firmware_update, this,
                [this](uchar p) { lines.append(QString("progress %1").arg(p)); });
        connect(engine, &VxPtl::show_firmware_finished, this, [this] { lines.append("finished"); });
        connect(engine, &VxPtl::show_firmware_err_info, this,
                [this](uchar e) { lines.append(QString("error %1").arg(e)); });
        connect(engine, &VxPtl::show_input_notice, this, [this](const QByteArray &d) { add("input", d); });
        connect(engine, &VxPtl::show_com_data, this, [this](const QByteArray &d) { add("com", d); });
        connect(engine, &VxPtl::show_test_result, this, [this](const QByteArray &d) { add("test", d); });
        connect(engine, &VxPtl::show_info_data, this, [this](const QByteArray &d) { add("info", d); });
        connect(engine, &VxPtl::show_device_mac, this, [this](const QString &mac) { lines.append("mac " + mac); });
    }

    // Matches raw text, not whole words: "func 1" also finds "func 10 0".
    QStringList starting_with(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines)
            if (line.startsWith(prefix))
                found.append(line);
        return found;
    }
    // Counts exact, whole lines only, so "arrow" does not count "arrow 1 1".
    int count(const QString &line) const { return lines.count(line); }

    QStringList lines;

private:
    void add(const QString &kind, const QByteArray &bytes)
    {
        // An empty payload leaves the bare kind without a trailing space; bytes 01 AB under "com"
        // give "com 01 AB".
        lines.append(bytes.isEmpty() ? kind : kind + ' ' + QString::fromLatin1(bytes.toHex(' ').toUpper()));
    }
};
