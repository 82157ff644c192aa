#pragma once

#include <QByteArray>
#include <QString>

// What a line protocol between the program and the serial line adds to the
// bytes (a Telnet session's commands and escapes, for instance). The reader
// passes every received chunk through decode, the writer every frame
// through encode; a line without such a protocol has no codec at all.
class LineCodec
{
public:
    virtual ~LineCodec() = default;

    // Appends the line's own bytes among `raw` to `data`; what belongs to
    // the protocol is handled here. The reading thread only.
    virtual void decode(const char *raw, int size, QByteArray &data) = 0;
    // `data` as it goes on the connection, preceded by any answers the codec
    // owes the far end. The writing thread, under the write lock; may run
    // while decode runs in the reading thread.
    virtual QByteArray encode(const QByteArray &data) = 0;
    // Not empty once the far end has withdrawn something the line needs;
    // the line has failed then. The reading thread only.
    virtual QString failure_text() const = 0;
};
