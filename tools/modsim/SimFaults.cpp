/*
 * Keeps three separate counters, each compared with its own interval from the live configuration,
 * and builds the damaged frames and stray bytes that the faults send.
 */
#include "SimFaults.h"

#include "link/FrameCodec.h"

#include <QRandomGenerator>

SimFaults::SimFaults(const SimConfig &config)
    : m_config(config)
{
}

bool SimFaults::hits(int every, int &count)
{
    // An interval of 0 neither hits nor counts. With 3, calls 3, 6 and 9 hit.
    if (every <= 0)
        return false;
    ++count;
    return count % every == 0;
}

bool SimFaults::drop_this_request()
{
    return hits(m_config.drop_every, m_requests);
}

bool SimFaults::corrupt_this_answer()
{
    return hits(m_config.corrupt_every, m_answers);
}

bool SimFaults::refuse_this_packet()
{
    return hits(m_config.refuse_every, m_packets);
}

void SimFaults::restart_counts()
{
    m_requests = 0;
    m_answers = 0;
    m_packets = 0;
}

QByteArray SimFaults::frame_with_bad_check(const QByteArray &payload)
{
    // The good frame ends in the escaped check byte and the end byte. The check
    // byte is at most 0x7F, so only 0x1B needs an escape (1B 00).
    QByteArray frame = frame_encode(payload);
    const quint8 good = frame_checksum(payload);
    frame.chop(good == 0x1B ? 3 : 2);
    quint8 bad = (good + 1) & 0x7F;
    // The changed value must differ from the good one and need no escape: 0x7F wraps to 0x00, and
    // 0x1A would become 0x1B, so it becomes 0x1C.
    if (bad == 0x1B)
        bad = 0x1C;
    frame.append(char(bad));
    frame.append(frame::end_byte);
    return frame;
}

QByteArray SimFaults::noise_bytes()
{
    QRandomGenerator *random = QRandomGenerator::global();
    const int count = int(random->bounded(1, 7));
    QByteArray noise;
    while (noise.size() < count) {
        const char byte = char(random->bounded(256));
        if (byte != frame::start_byte && byte != frame::end_byte)
            noise.append(byte);
    }
    return noise;
}
