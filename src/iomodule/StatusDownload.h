#pragma once

#include "firmware/ProtocolCodes.h"
#include "iomodule/StatusRecord.h"

#include <QByteArray>

// Downloads the status record chunk by chunk: builds the request for the next
// chunk and stores the matching answer. An answer that does not fit (wrong
// sequence, no data flag, no bytes, more than a chunk, past the record's end) is dropped
// so that the same chunk is asked for again.
class StatusDownload
{
public:
    static constexpr int message_size = protocol::common_request_length;  // request and answer, code byte excluded
    static constexpr int chunk_max = 60;
    static constexpr char request_code = char(protocol::common_status_chunk);

    void reset();
    bool complete() const { return m_received >= StatusRecord::size; }
    int received() const { return m_received; }
    int sequence() const { return m_sequence; }
    const StatusRecord &record() const { return m_record; }

    // The 66-byte request for the next chunk.
    QByteArray next_request() const;
    // Stores the answer's data when it answers the chunk asked for last.
    bool take_answer(const QByteArray &answer);

private:
    int next_count() const;

    StatusRecord m_record;
    int m_received = 0;
    int m_sequence = 0;
};
