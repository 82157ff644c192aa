#include "link/FrameDispatcher.h"

#include "firmware/ProtocolCodes.h"

#include <QDebug>

namespace {

// The data bytes after the code, exactly `length` of them: a short frame is
// padded with zero bytes so nothing reads past what the module sent.
QByteArray data_after_code(const QByteArray &payload, int length)
{
    QByteArray data = payload.mid(1, length);
    if (data.size() < length)
        data.append(QByteArray(length - data.size(), '\0'));
    return data;
}

QString floor_text(quint8 flags, quint8 d5, quint8 d6, quint8 d7)
{
    if (flags & 0x02)
        return QString::number(int(d5) * 100 + int(d6) * 10 + int(d7));
    QString text;
    for (quint8 c : {d5, d6, d7}) {
        if (c == 0)
            break;
        text.append(QChar::fromLatin1(char(c)));
    }
    return text;
}

}  // namespace

FrameDispatcher::FrameDispatcher(QObject *parent)
    : QObject(parent)
{
}

void FrameDispatcher::AnswersDue::asked()
{
    int due = count.load();
    while (due < max_answers_due && !count.compare_exchange_weak(due, due + 1)) {
    }
}

bool FrameDispatcher::AnswersDue::take()
{
    int due = count.load();
    while (due > 0) {
        if (count.compare_exchange_weak(due, due - 1))
            return true;
    }
    return false;
}

bool FrameDispatcher::answer_asked_for(AnswersDue &due)
{
    if (!m_drop_unasked || due.take())
        return true;
    // Said once: a flood would otherwise fill the debug output as well.
    if (m_unasked_dropped++ == 0)
        qDebug() << "unasked answers dropped";
    return false;
}

// A code the engine acts on: the data length it expects after the code
// (shorter data is padded with zeros, longer cut) and what it does with it.
// Codes not in the table are ignored.
struct FrameDispatcher::Route
{
    quint8 code;
    int data_length;
    void (FrameDispatcher::*handle)(const QByteArray &data);
};

void FrameDispatcher::dispatch(const QByteArray &payload)
{
    static const Route routes[] = {
        {protocol::code_info, protocol::info_answer_length, &FrameDispatcher::emit_info_answer},
        {protocol::code_test_result, protocol::test_result_length, &FrameDispatcher::emit_test_result},
        {protocol::code_display_state, protocol::display_state_length, &FrameDispatcher::dispatch_display_state},
        {protocol::code_heartbeat, 0, &FrameDispatcher::answer_heartbeat},
        {protocol::code_input_notice, protocol::input_notice_length, &FrameDispatcher::emit_input_notice},
        {protocol::code_common_answer, protocol::common_answer_length, &FrameDispatcher::emit_common_answer},
    };
    const quint8 code = quint8(payload.at(0));
    for (const Route &route : routes) {
        if (route.code == code) {
            (this->*route.handle)(data_after_code(payload, route.data_length));
            return;
        }
    }
}

void FrameDispatcher::emit_info_answer(const QByteArray &data)
{
    if (answer_asked_for(m_info_answers_due))
        emit show_info_data(data);
}

void FrameDispatcher::emit_test_result(const QByteArray &data)
{
    emit show_test_result(data);
}

void FrameDispatcher::answer_heartbeat(const QByteArray &)
{
    emit reply(protocol::heartbeat_answer());
}

void FrameDispatcher::emit_input_notice(const QByteArray &data)
{
    emit show_input_notice(data);
}

void FrameDispatcher::emit_common_answer(const QByteArray &data)
{
    if (answer_asked_for(m_common_answers_due))
        emit show_com_data(data);
}

// d0..d2 are unused; d3 holds the floor format flag, d4 the direction,
// d5..d7 the floor and d8 one bit per function.
void FrameDispatcher::dispatch_display_state(const QByteArray &data)
{
    const auto d = [&data](int i) { return quint8(data.at(i)); };

    if (d(4) & 0x08)
        emit show_arrow_notice(1, d(4) & 0x03);
    else if (d(4) & 0x04)
        emit show_arrow_notice(0, d(4) & 0x03);
    else
        emit show_arrow_notice(0, 0);

    emit show_floor_notice(floor_text(d(3), d(5), d(6), d(7)));

    for (uchar i = 0; i < 8; ++i) {
        const bool set = d(8) & (1u << i);
        emit show_func_notice(i, set ? 1 : 0);
        if (set)
            break;
    }
}
