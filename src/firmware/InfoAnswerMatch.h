#pragma once

#include "firmware/InfoAnswer.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// Matches the module's answers of code 0x01 to the queries asked, for a
// caller that asks one question at a time and sends it again while no
// answer comes. An answer is taken for the open question only when its
// shape fits it (InfoAnswer). A question sent n times and answered once
// still owes n - 1 answers, of the kind of the one taken; those that come
// while the next question is open are late and passed over, also when
// their shape would fit the next question too: a module answers in the
// order it was asked, and a boot loader answers both version queries with
// blocks that look alike. A late answer that was lost on the way costs the
// next question one of its answers, never its truth. Every answer
// passed over is said in the debug output, the first few of a question
// one by one, then once as a count.
class InfoAnswerMatch
{
public:
    // Late answers counted at most; more are not looked for.
    static constexpr int max_late_answers = 64;
    // Answers passed over that get a debug line each, per question.
    static constexpr int logged_per_question = 4;

    enum class Verdict {
        taken,    // the answer to the open question; the question is closed
        late,     // a late answer to the question before
        foreign,  // fits no question open: a late identity answer, ...
    };

    // The module's identity bytes, once known: identity answers are then
    // told by them.
    void set_identity(const QByteArray &identity) { m_identity = identity; }
    // The query `which` (protocol::query_*) goes out, for the first time or
    // again.
    void asked(quint8 which);
    // The question open is given up or set aside: its answers still to
    // come are late.
    void give_up();
    // An answer of code 0x01 came: its bytes after the code.
    Verdict take(const QByteArray &data);

    bool question_open() const { return m_open.has_value(); }
    int late_answers_due() const { return m_late_due; }

private:
    struct Question
    {
        quint8 which = 0;
        int asked = 0;
    };

    // `answered`: the kind of the answer taken, none when given up.
    void close(const Question &question, std::optional<InfoAnswer::Kind> answered);
    bool fits_earlier(const QByteArray &data) const;
    void say_passed_over(Verdict verdict, const QByteArray &data);

    QByteArray m_identity;
    std::optional<Question> m_open;
    quint8 m_earlier = 0;  // the question whose late answers are due
    std::optional<InfoAnswer::Kind> m_earlier_kind;  // and the kind of its answer
    int m_late_due = 0;
    int m_passed_over = 0;  // during the question open or the last one
};
