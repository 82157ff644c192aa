#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>

// Turns each payload the module sends into its signal, through a table of
// the codes the engine acts on (code, the data length it expects, what it
// does with the data). Answers to the tool's queries (0x01) and application
// data (0x0E) can be limited to those asked for, so a module that floods
// them costs no more than the requests sent.
// dispatch runs on the engine's worker thread; the counts of answers asked
// for may be kept from any thread.
class FrameDispatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int max_answers_due = 16;

    explicit FrameDispatcher(QObject *parent = nullptr);

    // A payload, code byte first, not empty.
    void dispatch(const QByteArray &payload);

    // A query (0x00) or a request of application data (0x0D) went out: one
    // more answer of its kind is asked for, at most max_answers_due ahead.
    void info_asked() { m_info_answers_due.asked(); }
    void common_asked() { m_common_answers_due.asked(); }
    // From now on answers of code 0x01 and 0x0E are dispatched only as many
    // as were asked for; the others are dropped.
    void drop_unasked_answers() { m_drop_unasked = true; }

signals:
    void show_arrow_notice(uchar dir, uchar status);
    void show_floor_notice(QString info);
    void show_func_notice(uchar func, uchar status);
    void show_input_notice(QByteArray btn);
    void show_com_data(QByteArray dat);
    void show_test_result(QByteArray dat);
    void show_info_data(QByteArray dat);
    // A payload to send back: the answer to a heartbeat.
    void reply(QByteArray payload);

private:
    struct Route;
    // Answers of one kind still asked for.
    struct AnswersDue
    {
        std::atomic<int> count{0};
        void asked();
        bool take();
    };

    bool answer_asked_for(AnswersDue &due);
    // What dispatch does with the data of each code it acts on.
    void emit_info_answer(const QByteArray &data);
    void emit_test_result(const QByteArray &data);
    void dispatch_display_state(const QByteArray &data);
    void answer_heartbeat(const QByteArray &data);
    void emit_input_notice(const QByteArray &data);
    void emit_common_answer(const QByteArray &data);

    std::atomic<bool> m_drop_unasked{false};
    std::atomic<qint64> m_unasked_dropped{0};
    AnswersDue m_info_answers_due;
    AnswersDue m_common_answers_due;
};
