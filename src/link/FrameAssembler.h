#pragma once

#include <QByteArray>

#include <functional>

// Cuts a received byte stream back into frame bodies. Bytes outside a frame
// are dropped; a start byte inside an open frame is kept as data. Each body
// reaches the sink unescaped, with its checksum byte still at the end.
class FrameAssembler
{
public:
    using Sink = std::function<void(QByteArray body)>;

    // An open frame longer than this many escaped bytes is abandoned, so a
    // peer that never sends an end byte cannot grow the buffer without bound.
    static constexpr int max_body_length = 4096;

    void feed(const QByteArray &chunk, const Sink &sink);
    void reset();

    bool in_frame() const { return m_in_frame; }
    int buffered() const { return m_buffer.size(); }

private:
    bool m_in_frame = false;
    QByteArray m_buffer;  // raw (still escaped) bytes since the start byte
};
