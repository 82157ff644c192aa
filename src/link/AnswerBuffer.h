#pragma once

#include <QByteArray>
#include <QList>

// Answers of one kind that the module sent and no request has taken yet.
// The module decides how many come: one that floods keeps only the newest
// `capacity` here, the older ones are dropped and counted, so memory stays
// bounded however long a command runs.
class AnswerBuffer
{
public:
    static constexpr int default_capacity = 64;

    explicit AnswerBuffer(int capacity = default_capacity);

    void append(const QByteArray &answer);
    // The oldest answer held; empty when there is none.
    QByteArray take_first();
    void clear();

    bool isEmpty() const { return m_answers.isEmpty(); }
    int size() const { return m_answers.size(); }
    int capacity() const { return m_capacity; }
    // Answers dropped to keep within the capacity, since construction.
    qint64 dropped() const { return m_dropped; }

private:
    QList<QByteArray> m_answers;
    int m_capacity;
    qint64 m_dropped = 0;
};
