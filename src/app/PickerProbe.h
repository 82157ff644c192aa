#pragma once

#include "link/ModuleProbe.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>

class QThread;

// Tells the port picker ("ui_seriallist", the QObject parent) what answers
// behind its ports: asks them the way the command line's scan does
// (ModuleProbe), off the GUI thread and for at most total_ms in all, and
// writes one line per port into the picker's "port_answers" (port name to
// text): model, kind, application version and identity, the boot loader,
// "no answer", "in use by another program", or that it is being asked.
class PickerProbe : public QObject
{
    Q_OBJECT

public:
    static constexpr int total_ms = 1000;

    explicit PickerProbe(QObject *picker);
    ~PickerProbe() override;

    // Asks `ports`, each shown as being asked until its answer comes; while
    // a round runs they are asked once it ends.
    void ask(const QStringList &ports);
    // Ports not asked yet, and not answered before, say so.
    void show_not_asked(const QStringList &ports);
    // Ends the round under way, waiting for it only briefly: a port still
    // opening (a device server) is left to its thread, which ends by itself.
    void stop();
    bool running() const { return m_thread != nullptr; }

    // The picker's text for what a port answered.
    static QString answer_text(const ProbeResult &result);
    // ... and for a port being asked, or not asked yet.
    static QString asking_text();
    static QString not_asked_text();

Q_SIGNALS:
    // A round has ended and its answers are in the picker.
    void answered();

private:
    void on_round_ended();
    void publish();

    struct Round
    {
        QStringList ports;
        QList<ProbeResult> results;
        std::atomic<bool> stop{false};
    };

    std::shared_ptr<Round> m_round;
    QThread *m_thread = nullptr;
    QVariantMap m_answers;
    QStringList m_next;  // asked for while a round ran
};
