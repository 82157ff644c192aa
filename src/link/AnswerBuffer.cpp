/*
 * Queues answers oldest first, making room before an append when full.
 */
#include "link/AnswerBuffer.h"

#include <QtGlobal>

// A capacity below 1 becomes 1, so removeFirst never meets an empty list.
AnswerBuffer::AnswerBuffer(int capacity)
    : m_capacity(qMax(1, capacity))
{
}

void AnswerBuffer::append(const QByteArray &answer)
{
    if (m_answers.size() >= m_capacity) {
        m_answers.removeFirst();
        ++m_dropped;
    }
    m_answers.append(answer);
}

QByteArray AnswerBuffer::take_first()
{
    return m_answers.isEmpty() ? QByteArray() : m_answers.takeFirst();
}

void AnswerBuffer::clear()
{
    m_answers.clear();
}
