#include "iomodule/StatusDownload.h"

#include <algorithm>

namespace {
constexpr int flag_byte = 1;
constexpr int count_byte = 4;
constexpr int sequence_byte = 5;
constexpr int data_offset = 6;
}  // namespace

void StatusDownload::reset()
{
    m_record.clear();
    m_received = 0;
    m_sequence = 0;
}

int StatusDownload::next_count() const
{
    return std::min(chunk_max, StatusRecord::size - m_received);
}

QByteArray StatusDownload::next_request() const
{
    QByteArray request(message_size, '\0');
    request[0] = request_code;
    request[2] = char(m_received & 0xFF);
    request[3] = char((m_received >> 8) & 0xFF);
    request[count_byte] = char(next_count());
    request[sequence_byte] = char(m_sequence & 0xFF);
    return request;
}

bool StatusDownload::take_answer(const QByteArray &answer)
{
    if (answer.size() <= sequence_byte || answer.at(flag_byte) == 0)
        return false;
    if (quint8(answer.at(sequence_byte)) != quint8(m_sequence & 0xFF))
        return false;
    const int count = quint8(answer.at(count_byte));
    // A chunk of no bytes moves the download no further: it is as unusable as
    // any other misfit, so a module that keeps sending it cannot hold the
    // download for ever.
    if (count == 0 || count > chunk_max || answer.size() < data_offset + count)
        return false;
    if (!m_record.write(m_received, answer.mid(data_offset, count)))
        return false;
    m_received += count;
    ++m_sequence;
    return true;
}
