#pragma once

#include "firmware/VersionBlock.h"

#include <QString>
#include <QtGlobal>

#include <functional>

// The completion rule of a firmware update: a run that ended with its end
// and reboot steps has only written the image. The update is complete once
// the module, asked for its version after the reboot, answers with the
// image's own version block (image bytes 1536..1599) within a time limit.
// A module that answers only from its boot loader, with another version
// block, or not at all within the limit does not run the new firmware.
// The update job judges with this class, for the window and the command
// line alike; the limit is measured on the clock the job's waits use.
class FirmwareRunCheck
{
public:
    static constexpr int default_limit_ms = 15000;
    using Clock = std::function<qint64()>;  // milliseconds

    enum Verdict {
        Running,    // the module runs the image
        Waiting,    // not yet: ask again until the limit
        NotRunning  // the limit passed without the image's version block
    };

    // Time given to the module for its reboot; tests shorten it.
    static void set_limit_ms(int ms);
    static int limit_ms();

    FirmwareRunCheck(const VersionBlock &image_block, Clock clock);

    // Starts the limit: called when the run has sent its reboot.
    void start();

    // Judges one answer to the version query (its 64-byte version block).
    Verdict take_answer(const QByteArray &module_block);
    // Judges the passing of time alone (no matching answer so far).
    Verdict verdict() const;
    int remaining_ms() const;

private:
    bool expired() const;

    VersionBlock m_image_block;
    Clock m_clock;
    qint64 m_deadline_ms = 0;
    bool m_started = false;
    bool m_confirmed = false;
};
