#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Lets bytes through no faster than a serial line at the given baud rate
// would carry them (10 bits a byte: start, 8 data, stop). Each byte is
// released when its last bit would have arrived. A rate of 0 releases every
// push at once.
class SimPacedQueue : public QObject
{
    Q_OBJECT

public:
    explicit SimPacedQueue(int baud, QObject *parent = nullptr);

    void push(const QByteArray &bytes);
    void clear();
    bool is_empty() const { return m_queue.isEmpty(); }
    int queued_bytes() const { return m_queue.size(); }
    int baud() const { return m_baud; }

signals:
    void released(const QByteArray &bytes);

private:
    void release_due_bytes();
    void release_finished_bytes(qint64 now);
    void wait_until(qint64 due_ns) const;
    qint64 byte_time_ns() const;

    int m_baud = 0;
    QByteArray m_queue;
    QElapsedTimer m_clock;
    qint64 m_line_free_ns = 0;  // when the line has sent every byte released so far
    QTimer m_tick;
};
