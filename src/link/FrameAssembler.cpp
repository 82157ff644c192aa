/*
 * Collects frame bodies from chunks that may be cut anywhere: the open-frame flag and the buffer
 * carry a partial frame over to the next feed. One chunk may also complete several frames, each
 * handed to the sink before the scan goes on.
 */
#include "link/FrameAssembler.h"

#include "link/FrameCodec.h"

#include <cstring>

void FrameAssembler::feed(const QByteArray &chunk, const Sink &sink)
{
    const char *pos = chunk.constData();
    const char *const end = pos + chunk.size();
    while (pos < end) {
        if (!m_in_frame) {
            // Everything up to the next start byte is noise.
            pos = static_cast<const char *>(std::memchr(pos, frame::start_byte, size_t(end - pos)));
            if (!pos)
                return;
            ++pos;
            m_in_frame = true;
            m_buffer.clear();
            continue;
        }
        // Inside a frame only the end byte is special.
        const char *stop = static_cast<const char *>(std::memchr(pos, frame::end_byte, size_t(end - pos)));
        const char *data_end = stop ? stop : end;
        // Tested before appending: 4096 escaped bytes still pass, 4097 drop the frame. Without an
        // end byte in this chunk, its remainder counts as noise later.
        if (m_buffer.size() + (data_end - pos) > max_body_length) {
            reset();
            pos = stop ? stop + 1 : end;
            continue;
        }
        m_buffer.append(pos, int(data_end - pos));
        if (!stop)
            return;
        pos = stop + 1;
        QByteArray body = frame_unescape(m_buffer);
        // Reset comes before the sink, so a sink that calls back in here finds no open frame.
        reset();
        sink(std::move(body));
    }
}

void FrameAssembler::reset()
{
    m_in_frame = false;
    m_buffer.clear();
}
