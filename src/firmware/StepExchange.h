#pragma once

#include "firmware/UpdateStep.h"

#include <QByteArray>

class UpdateChannel;

// Runs the steps of UpdateStep's table on the engine's UpdateChannel: sends
// a step's request, waits for its answer, asks again as the step says. The
// unanswered waits are counted anew for every run of a step, so a module that
// misses an answer of one step leaves the next its full number of tries.
// Engine's worker thread only.
class StepExchange
{
public:
    explicit StepExchange(UpdateChannel *channel);

    // The module's identity: sent with boot-in, and known again in a late
    // identity answer to a version query (InfoAnswer).
    void set_identity(const QByteArray &identity) { m_data.identity = identity; }
    // The image that start announces and the packets carry.
    void set_image(const QByteArray &image) { m_data.image = image; }

    // Sends the step's request and waits for its answer, asking again after
    // unanswered waits as the step's asking says. False when its waits ran
    // out, a stop was asked for or the engine quits; its failure line is then
    // written. Nothing is sent when `step` asks only while waits are left and
    // a stop was asked for before.
    bool exchange(const UpdateStep &step, QByteArray &answer);
    // Only the waits of `exchange`, for a request already sent, of a step
    // that asks again after each wait.
    bool await_answer(const UpdateStep &step, QByteArray &answer);
    // One request of the step (with its asking line); `packet` is the
    // number of the packet a packet request carries.
    void ask(const UpdateStep &step, quint32 packet = 0);
    // Waits at most `timeout_ms` for the step's answer; other valid frames
    // are dropped on the way, a flood of them too. False when none came, a
    // garbled one did, the engine quits or, during a query, a stop is
    // asked for.
    bool wait_once(const UpdateStep &step, int timeout_ms, QByteArray &answer);
    // Waits `ms`, dropping whatever comes: nothing was asked.
    void drop_frames_for(int ms);

private:
    bool wait_and_ask_again(const UpdateStep &step, QByteArray &answer);
    bool ask_while_waits_left(const UpdateStep &step, QByteArray &answer);
    // What an answer of the awaited code is to the step.
    enum class Fit { answer, garbled, other };
    // Answers passed over that get a debug line each, per wait.
    static constexpr int logged_passed_over = 4;

    Fit fit_of(const UpdateStep &step, quint8 query, const QByteArray &answer) const;
    quint8 asked_query(const UpdateStep &step) const;
    bool stop_ends_wait(const UpdateStep &step) const;
    void say_passed_over(quint8 query, const QByteArray &answer, int count) const;
    bool running() const;
    bool stopping() const;

    UpdateChannel *m_channel;
    StepRequestData m_data;
};
