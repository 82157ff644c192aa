#pragma once

#include "SimConfig.h"

#include <QByteArray>

// Counts requests, answers and packets and says which of them a configured
// fault hits: the Nth, 2Nth, ... of each kind.
class SimFaults
{
public:
    explicit SimFaults(const SimConfig &config);

    bool drop_this_request();
    bool corrupt_this_answer();
    bool refuse_this_packet();

    // A frame like frame_encode's, but with a check byte that does not match.
    static QByteArray frame_with_bad_check(const QByteArray &payload);
    // 1 to 6 random bytes that can never start or end a frame.
    static QByteArray noise_bytes();

private:
    static bool hits(int every, int &count);

    int m_drop_every = 0;
    int m_corrupt_every = 0;
    int m_refuse_every = 0;
    int m_requests = 0;
    int m_answers = 0;
    int m_packets = 0;
};
