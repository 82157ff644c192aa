#pragma once

#include "SimConfig.h"

#include <QByteArray>

// Counts requests, answers and packets and says which of them a configured
// fault hits: the Nth, 2Nth, ... of each kind.
class SimFaults
{
public:
    // `config` must outlive the fault plan; changes to it take effect at once.
    explicit SimFaults(const SimConfig &config);

    bool drop_this_request();
    bool corrupt_this_answer();
    bool refuse_this_packet();
    // Counts from zero again, after the plan was changed.
    void restart_counts();

    // A frame like frame_encode's, but with a check byte that does not match.
    static QByteArray frame_with_bad_check(const QByteArray &payload);
    // 1 to 6 random bytes that can never start or end a frame.
    static QByteArray noise_bytes();

private:
    static bool hits(int every, int &count);

    const SimConfig &m_config;  // the session's, changed at run time by control lines
    int m_requests = 0;
    int m_answers = 0;
    int m_packets = 0;
};
