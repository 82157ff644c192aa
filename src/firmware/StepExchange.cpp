#include "firmware/StepExchange.h"

#include "firmware/InfoAnswer.h"
#include "firmware/ProtocolCodes.h"
#include "firmware/UpdateChannel.h"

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
// run's error code names the step that truly failed. Whatever comes, every
// pass looks at the deadline, the engine's quit and, for a query, a stop:
// a module that sends faster than it is read still has the wait end in
// its answer time.
bool StepExchange::wait_once(const UpdateStep &step, int timeout_ms, QByteArray &answer)
{
    const qint64 deadline = m_channel->clock_ms() + timeout_ms;
    const quint8 query = asked_query(step);
    int passed_over = 0;
    for (;;) {
        const int left = int(qMax<qint64>(deadline - m_channel->clock_ms(), 0));
        const bool valid = m_channel->take_frame(answer, left);
        if (valid && step.answered_by(answer)) {
            const Fit fit = fit_of(step, query, answer);
            if (fit == Fit::answer)
                return true;
            if (fit == Fit::garbled)
                return false;
            say_passed_over(query, answer, ++passed_over);
        }
        if (!valid || m_channel->clock_ms() >= deadline || !running() || stop_ends_wait(step))
            break;
    }
    if (passed_over > logged_passed_over)
        qDebug() << "answers passed over in this wait:" << passed_over;
    return false;
}

// An answer of the awaited code: too short to hold what is read from it, it
// is garbled for a step that asks again after each wait and passed over by
// the others; a version query's answer must also have the shape of one.
StepExchange::Fit StepExchange::fit_of(const UpdateStep &step, quint8 query, const QByteArray &answer) const
{
    const bool whole = answer.size() >= step.min_answer_size;
    if (!whole)
        return step.asking == UpdateStep::Asking::again_after_each_wait ? Fit::garbled : Fit::other;
    if (step.answer_code != protocol::code_info)
        return Fit::answer;
    return InfoAnswer::answers(query, answer.mid(1), m_data.identity) ? Fit::answer : Fit::other;
}

// The query (protocol::query_*) a step of code 0x01 asks: the byte after
// the code of its request.
quint8 StepExchange::asked_query(const UpdateStep &step) const
{
    if (step.answer_code != protocol::code_info || !step.request)
        return protocol::query_application_info;
    const QByteArray request = step.request(m_data);
    return request.size() > 1 ? quint8(request.at(1)) : protocol::query_application_info;
}

// A query writes nothing to the module: a stop may cut its wait short.
// An update step's request has its whole wait.
bool StepExchange::stop_ends_wait(const UpdateStep &step) const
{
    return step.answer_code != protocol::code_update_answer && stopping();
}

void StepExchange::say_passed_over(quint8 query, const QByteArray &answer, int count) const
{
    if (count > logged_passed_over)
        return;
    const InfoAnswer::Kind kind = InfoAnswer::kind(answer.mid(1), m_data.identity);
    qDebug().nospace() << "late " << InfoAnswer::kind_name(kind) << " passed over, awaiting the answer to the "
                       << InfoAnswer::query_name(query);
}

void StepExchange::drop_frames_for(int ms)
{
    const qint64 deadline = m_channel->clock_ms() + ms;
    QByteArray ignored;
    while (running() && m_channel->clock_ms() < deadline)
        m_channel->take_frame(ignored, int(deadline - m_channel->clock_ms()));
}
