#pragma once

// A marker request for showing that nothing more happens on a line without
// waiting a guessed time. The marker is test data (06), which the module
// echoes (07) whatever it runs; nothing in the tool sends or reads test data
// on its own. The simulator reads, logs and answers in order, so:
//  - once it has logged the marker as read ("in 06 ..."), it has read every
//    byte written to the line before the marker;
//  - once the marker's echo has come back, every answer to an earlier
//    request has come back before it.
// Each marker carries a tag of its own, so a late echo of an earlier one is
// never taken for it.

#include "ModSim.h"
#include "Wait.h"

#include <QByteArray>
#include <QString>

class LineMarker
{
public:
    LineMarker()
    {
        static quint16 markers = 0;
        ++markers;
        m_tag = QByteArray("MK") + char(markers >> 8) + char(markers & 0xFF);
    }

    // The request, without framing: code 06 and the tag.
    QByteArray request() const { return QByteArray(1, test_data) + m_tag; }
    // The module's echo: code 07 and the tag, padded to the answer's length.
    QByteArray answer() const { return QByteArray(1, test_result) + m_tag.leftJustified(test_result_length, '\0'); }

    // Waits until the simulator has read the marker.
    bool wait_read(const ModSim &sim, int timeout_ms = default_wait_ms) const
    {
        const QString line = "in " + hex(request());
        return wait_until([&] { return !sim.log_lines(line).isEmpty(); }, timeout_ms);
    }

private:
    static constexpr char test_data = 0x06;
    static constexpr char test_result = 0x07;
    static constexpr int test_result_length = 7;

    static QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

    QByteArray m_tag;
};
