#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What the request of a step is made from.
struct StepRequestData
{
    QByteArray identity;  // the module's, for boot-in
    QByteArray image;     // the image announced by start and cut into packets
    quint32 packet = 0;   // the number of the packet to send
};

// One step of a firmware update as data: the request it sends, the answer
// that ends its wait, how many answer times it waits and what it does after
// one goes unanswered, its debug lines, the user's text while it waits and
// the error code of its failure. UpdateJob runs every step from the one
// table behind `of`; each run of a step counts its own unanswered waits.
struct UpdateStep
{
    enum Id : int {
        identity,
        version,
        model,
        // The model asked of a boot loader: one answer time, as a boot
        // loader that does not know the identification leaves it unanswered.
        boot_loader_model,
        boot_loader_found,  // no request: the job goes straight on to boot-in
        boot_in,
        start,
        packets,
        end,
        reboot,
        run_check,  // version queries until the module runs the image
    };

    // What follows an unanswered wait.
    enum class Asking {
        // The request goes out again after every unanswered wait, the last
        // one included; an answer of the awaited code too short to hold
        // what is read from it is garbled and ends the wait at once.
        again_after_each_wait,
        // The request goes out again only while waits are left. Answers
        // the step cannot use are passed over within the wait: those too
        // short, and a late identity answer to a version query.
        while_waits_left,
    };

    static constexpr int any_step = -1;

    Id id;
    int stage;               // UpdateJob::Stage while the step waits
    const char *stage_text;  // the user's text of that stage
    QByteArray (*request)(const StepRequestData &data);  // null: the step sends nothing
    quint8 answer_code;
    int answer_step;      // the step byte the answer echoes, or any_step
    int min_answer_size;  // code byte included
    int waits;            // unanswered answer times before the step fails
    Asking asking;
    const char *asking_line;   // debug line before each request, or null
    const char *success_line;  // or null
    const char *failure_line;
    quint8 error;  // FirmwareUpdate::Error of its failure, 0 when it has none

    static const UpdateStep &of(Id id);
    // The step that waits in `stage`, or null for a stage no step has.
    static const UpdateStep *of_stage(int stage);

    // Whether `frame` is of the answer this step waits for (its length aside).
    bool answered_by(const QByteArray &frame) const;
};
