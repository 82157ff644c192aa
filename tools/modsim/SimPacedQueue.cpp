#include "SimPacedQueue.h"

#include <ctime>

namespace {
constexpr int bits_per_byte = 10;
constexpr qint64 ns_per_second = 1000000000;
constexpr int tick_ms = 1;
// Timer ticks come only every millisecond and may be late; the last stretch of
// a burst is slept through instead, so the final byte of a frame (the one a
// reader waits for) leaves at its exact time, not up to a tick later.
constexpr qint64 final_stretch_ns = 3000000;

// A sleep ends a little late (the scheduler's wake-up); the last moments
// before a byte is due are spent watching the clock instead.
constexpr qint64 watched_ns = 150000;

void sleep_ns(qint64 ns)
{
    if (ns <= 0)
        return;
    timespec t{time_t(ns / ns_per_second), long(ns % ns_per_second)};
    while (nanosleep(&t, &t) != 0) {
    }
}
}  // namespace

SimPacedQueue::SimPacedQueue(int baud, QObject *parent) : QObject(parent), m_baud(baud)
{
    m_clock.start();
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(tick_ms);
    connect(&m_tick, &QTimer::timeout, this, &SimPacedQueue::release_due_bytes);
}

qint64 SimPacedQueue::byte_time_ns() const
{
    return ns_per_second * bits_per_byte / m_baud;
}

void SimPacedQueue::push(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_baud <= 0) {
        emit released(bytes);
        return;
    }
    // An idle line starts sending now, not at the end of its last burst.
    if (m_queue.isEmpty())
        m_line_free_ns = qMax(m_line_free_ns, m_clock.nsecsElapsed());
    m_queue.append(bytes);
    release_due_bytes();
}

void SimPacedQueue::clear()
{
    m_queue.clear();
    m_tick.stop();
}

void SimPacedQueue::release_due_bytes()
{
    const qint64 last_byte_due = m_line_free_ns + m_queue.size() * byte_time_ns();
    if (last_byte_due - m_clock.nsecsElapsed() <= final_stretch_ns)
        wait_until(last_byte_due);
    release_finished_bytes(m_clock.nsecsElapsed());
    if (m_queue.isEmpty())
        m_tick.stop();
    else if (!m_tick.isActive())
        m_tick.start();
}

void SimPacedQueue::wait_until(qint64 due_ns) const
{
    sleep_ns(due_ns - watched_ns - m_clock.nsecsElapsed());
    while (m_clock.nsecsElapsed() < due_ns) {
    }
}

void SimPacedQueue::release_finished_bytes(qint64 now)
{
    // Whole bytes finished since the line was last free; a late timer tick
    // releases more at once, so the average rate stays the line rate.
    const qint64 finished = (now - m_line_free_ns) / byte_time_ns();
    const int count = int(qMin<qint64>(finished, m_queue.size()));
    if (count <= 0)
        return;
    m_line_free_ns += count * byte_time_ns();
    const QByteArray due = m_queue.left(count);
    m_queue.remove(0, count);
    emit released(due);
}
