#pragma once

#include "firmware/UpdateOutcome.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class FirmwareSnapshot;

// An update as the update page follows it, from the image chosen to the
// outcome: whether one runs, which attempt it is in, and the texts the page
// shows on the way. The update itself is the update job's.
class UpdateFlow
{
public:
    // What an ending shows, and whether the page unlocks for another try
    // (after a success the page unlocks itself).
    struct Ending
    {
        QString text;
        bool unlock = true;
    };

    // The page's words for an image that is not usable (missing,
    // unreadable, no application image...).
    static QString image_problem_text(const FirmwareSnapshot &image);

    // An update of `image` starts in its first attempt of one.
    void start(std::shared_ptr<const FirmwareSnapshot> image);
    bool running() const { return m_running; }

    // The text of a stage the update reports; empty for a stage it passes
    // silently. Remembers the attempt for the progress texts. The packets'
    // stage is their progress at 0 %.
    QString stage_text(int stage, int attempt, int attempts);
    // From the second attempt on the percentage starts again from the
    // image's first packet; the attempt beside it says why it fell back.
    QString progress_text(uchar percent) const;

    // Whether `outcome` is a refusal the user decides on (a module in its
    // boot loader whose model is unknown, nothing sent): it is held until
    // confirmed or declined.
    bool asks_first(const UpdateOutcome &outcome);
    // The user says the image suits the module: it goes again, forced.
    // Null when no refusal waits.
    std::shared_ptr<const FirmwareSnapshot> confirmed();
    // The user says no: the refusal stands. False when none waits.
    bool declined(UpdateOutcome &refusal);

    // The update ended with `outcome`: "success", or the failure followed by
    // what the module now runs.
    Ending finish(const UpdateOutcome &outcome);
    // The update ended before a job could run (the link's error text).
    void fail() { m_running = false; }

private:
    bool m_running = false;  // from the update request to its outcome
    std::shared_ptr<const FirmwareSnapshot> m_image;  // of the update under way
    UpdateOutcome m_refusal;
    bool m_asking = false;  // the refusal waits for the user's answer
    int m_attempt = 1;       // of the update under way, as it reported last
    int m_attempts = 1;
};
