#pragma once

#include "iomodule/ServiceLog.h"

#include <QByteArray>
#include <QString>

// The update of one module: connect, check the module's model against the
// image's (and the force rules), run the engine's update procedure, and count
// it a success only when the module runs the image after its reboot. A single update and every port of a multi-port update go
// through run(); only the reporting differs.
class PortUpdate
{
public:
    // The image as checked on disk before any port is touched.
    struct Image
    {
        QString path;
        QByteArray model;          // the model name at offset 1664
        QByteArray version_block;  // the version block at offset 1536
    };

    // Where run() tells what it learns on the way. Called in the thread that
    // runs it.
    class Report
    {
    public:
        virtual ~Report() = default;
        virtual void note(const QString &line) = 0;
        virtual void progress(int percent) = 0;
    };

    PortUpdate(const Image &image, bool force, int answer_timeout_ms);

    // Refuses a missing, unreadable or foreign file (printing why, with the
    // name as given) and reads the image's model and version; returns the
    // exit status. `argument` is the image as named on the command line.
    static int check_image(const QString &argument, Image &image);

    // Updates the module on `port`. The entry's result is the exit status and
    // its result_text the outcome's text, left for the caller to print.
    ServiceLogEntry run(const QString &port, Report &report) const;

private:
    Image m_image;
    bool m_force = false;
    int m_answer_timeout_ms = 3000;
};
