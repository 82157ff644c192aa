#include "firmware/StepExchange.h"

#include "firmware/ProtocolCodes.h"
#include "firmware/UpdateChannel.h"
#include "firmware/VersionBlock.h"

#include <QDebug>
#include <QtEndian>

namespace {

// The size and check value a start request announces, as the module reads them.
void log_announcement(const QByteArray &request)
{
    const char *data = request.constData() + 2;
    qDebug() << "appsize=" << qFromLittleEndian<quint32>(data) << "appcrc=" << qFromLittleEndian<quint16>(data + 4);
}

}  // namespace

StepExchange::StepExchange(UpdateChannel *channel)
    : m_channel(channel)
{
}

bool StepExchange::running() const
{
    return m_channel->is_running();
}

bool StepExchange::stopping() const
{
    return m_channel->stop_requested();
}

void StepExchange::ask(const UpdateStep &step, quint32 packet)
{
    if (!step.request)
        return;
    if (step.asking_line)
        qDebug() << step.asking_line;
    m_data.packet = packet;
    const QByteArray request = step.request(m_data);
    if (step.id == UpdateStep::start)
        log_announcement(request);
    m_channel->msg_push(request);
}

bool StepExchange::exchange(const UpdateStep &step, QByteArray &answer)
{
    if (step.asking == UpdateStep::Asking::while_waits_left)
        return ask_while_waits_left(step, answer);
    ask(step);
    return wait_and_ask_again(step, answer);
}

bool StepExchange::await_answer(const UpdateStep &step, QByteArray &answer)
{
    Q_ASSERT(step.asking == UpdateStep::Asking::again_after_each_wait);
    return wait_and_ask_again(step, answer);
}

// The request that goes out after the last unanswered wait is not waited
// for; a module that takes it late still acts on it, which the job's
// outcome allows for after a boot-in.
bool StepExchange::wait_and_ask_again(const UpdateStep &step, QByteArray &answer)
{
    for (int unanswered = 0; running() && unanswered < step.waits;) {
        if (wait_once(step, m_channel->answer_timeout_ms(), answer)) {
            if (step.success_line)
                qDebug() << step.success_line;
            return true;
        }
        ++unanswered;
        // A wait cut short by the engine's quit or a stop asks nothing more.
        if (!running() || stopping())
            break;
        ask(step);
    }
    qDebug() << step.failure_line;
    return false;
}

bool StepExchange::ask_while_waits_left(const UpdateStep &step, QByteArray &answer)
{
    for (int unanswered = 0; unanswered < step.waits && running() && !stopping(); ++unanswered) {
        ask(step);
        if (wait_once(step, m_channel->answer_timeout_ms(), answer)) {
            if (step.success_line)
                qDebug() << step.success_line;
            return true;
        }
    }
    qDebug() << step.failure_line;
    return false;
}

// A frame that fails its check is taken for this request's answer, garbled:
// the wait ends and the request goes out again at once. A valid frame that
// is not awaited is no answer to this request (a late answer to an earlier
// one, which a module that was busy sends all at once, or a frame sent on
// its own): it is dropped and the wait goes on to its limit. So a burst of
// late answers cannot use up the tries of the request after them, and the
// run's error code names the step that truly failed.
bool StepExchange::wait_once(const UpdateStep &step, int timeout_ms, QByteArray &answer)
{
    const qint64 deadline = m_channel->clock_ms() + timeout_ms;
    for (;;) {
        const int left = int(qMax<qint64>(deadline - m_channel->clock_ms(), 0));
        const bool valid = m_channel->take_frame(answer, left);
        if (valid && step.answered_by(answer)) {
            const bool whole = answer.size() >= step.min_answer_size;
            if (step.asking == UpdateStep::Asking::again_after_each_wait)
                return whole;
            if (whole && !is_late_identity_answer(answer))
                return true;
            if (whole) {
                qDebug() << "late identity answer passed over";
                continue;
            }
        }
        if (!valid || m_channel->clock_ms() >= deadline || !running())
            return false;
    }
}

// The identity and version queries are both answered with code 0x01. An
// identity answer (an empty first text, the identity in its last bytes)
// that comes late, after its query was sent again, is no version block:
// taken for one, it would hide a boot loader.
bool StepExchange::is_late_identity_answer(const QByteArray &answer) const
{
    if (m_data.identity.isEmpty() || quint8(answer.at(0)) != protocol::code_info)
        return false;
    const VersionBlock block(answer.mid(1, VersionBlock::size));
    return block.text(1).isEmpty() && block.bytes().endsWith(m_data.identity);
}

void StepExchange::drop_frames_for(int ms)
{
    const qint64 deadline = m_channel->clock_ms() + ms;
    QByteArray ignored;
    while (running() && m_channel->clock_ms() < deadline)
        m_channel->take_frame(ignored, int(deadline - m_channel->clock_ms()));
}
