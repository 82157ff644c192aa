/*
 * Keeps at most one open question and a count of late answers still due from the question before
 * it. asked() opens a question or counts a repeat, and close() turns the asks left unanswered into
 * that count. take() checks an answer against the late ones first and against the open question
 * only after that.
 */
#include "firmware/InfoAnswerMatch.h"

#include "firmware/InfoAnswer.h"

#include <QDebug>

void InfoAnswerMatch::asked(quint8 which)
{
    if (m_open && m_open->which == which) {
        // Capped at 65, so that closing with one answer taken can still leave the full 64 due.
        m_open->asked = qMin(m_open->asked + 1, int(max_late_answers) + 1);
        return;
    }
    give_up();
    m_open = Question{which, 1};
    m_passed_over = 0;
}

void InfoAnswerMatch::give_up()
{
    if (m_open)
        close(*m_open, std::nullopt);
}

void InfoAnswerMatch::close(const Question &question, std::optional<InfoAnswer::Kind> answered)
{
    m_earlier = question.which;
    m_earlier_kind = answered;
    // Asked three times, a question leaves 2 answers due when one was taken and 3 when it was
    // given up.
    m_late_due = qMin(question.asked - (answered ? 1 : 0), int(max_late_answers));
    m_open.reset();
}

// The late answers of a question that was answered look like its answer:
// the module still runs what it ran.
bool InfoAnswerMatch::fits_earlier(const QByteArray &data) const
{
    if (m_earlier_kind)
        return InfoAnswer::kind(data, m_identity) == *m_earlier_kind;
    // Closed without an answer, so there is no kind to compare: any shape that can answer the
    // earlier query counts.
    return InfoAnswer::answers(m_earlier, data, m_identity);
}

InfoAnswerMatch::Verdict InfoAnswerMatch::take(const QByteArray &data)
{
    // The answers of the question before come first, also those that would
    // fit the open question as well.
    if (m_late_due > 0 && fits_earlier(data)) {
        --m_late_due;
        say_passed_over(Verdict::late, data);
        return Verdict::late;
    }
    if (m_open && InfoAnswer::answers(m_open->which, data, m_identity)) {
        close(*m_open, InfoAnswer::kind(data, m_identity));
        return Verdict::taken;
    }
    say_passed_over(Verdict::foreign, data);
    return Verdict::foreign;
}

void InfoAnswerMatch::say_passed_over(Verdict verdict, const QByteArray &data)
{
    ++m_passed_over;
    if (m_passed_over > logged_per_question) {
        // The fifth answer passed over prints this once; later ones print nothing.
        if (m_passed_over == logged_per_question + 1)
            qDebug() << "more answers passed over; no more are said until the next question";
        return;
    }
    const char *kind = InfoAnswer::kind_name(InfoAnswer::kind(data, m_identity));
    if (verdict == Verdict::late)
        qDebug().nospace() << "late " << kind << " to the " << InfoAnswer::query_name(m_earlier) << " passed over";
    else
        qDebug().nospace() << kind << " that answers no open question passed over";
}
