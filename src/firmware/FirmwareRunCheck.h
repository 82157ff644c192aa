#pragma once

#include "firmware/VersionBlock.h"

#include <QDeadlineTimer>
#include <QString>

// The completion rule of a firmware update: a run that ended with its end
// and reboot steps has only written the image. The update is complete once
// the module, asked for its version after the reboot, answers with the
// image's own version block (image bytes 1536..1599) within a time limit.
// A module that answers only from its boot loader, with another version
// block, or not at all within the limit does not run the new firmware.
// The window's module logic and the command line's update both judge with
// this class; each asks the module in its own way.
class FirmwareRunCheck
{
public:
    static constexpr int default_limit_ms = 15000;

    enum Verdict {
        Running,    // the module runs the image
        Waiting,    // not yet: ask again until the limit
        NotRunning  // the limit passed without the image's version block
    };

    // Time given to the module for its reboot; tests shorten it.
    static void set_limit_ms(int ms);
    static int limit_ms();

    // The user text of a module that does not come back running the image.
    static QString failure_text();

    FirmwareRunCheck() = default;
    explicit FirmwareRunCheck(const VersionBlock &image_block);

    // Reads the version block of the image at `path`; false when the file
    // cannot be read.
    bool load_image(const QString &path);

    // Starts the limit: called when the run reports its end.
    void start();
    bool is_started() const { return m_started; }

    // Judges one answer to the version query (its 64-byte version block).
    Verdict take_answer(const QByteArray &module_block);
    // Judges the passing of time alone (no matching answer so far).
    Verdict verdict() const;
    int remaining_ms() const;

    const VersionBlock &image_block() const { return m_image_block; }

private:
    VersionBlock m_image_block;
    QDeadlineTimer m_deadline;
    bool m_started = false;
    bool m_confirmed = false;
};
