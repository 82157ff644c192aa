#pragma once

#include "AnswerBuffer.h"
#include "firmware/FirmwareRunCheck.h"
#include "link/PortSession.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

// One command's conversation with a module: opens the port, waits for the
// engine's identity query and then asks one request at a time, sending it
// again after every unanswered wait, as the window program's engine does.
// Every command of the tool talks to the module through this class.
class ModuleConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int max_unanswered_waits = 10;
    // Pause between two version queries of a module that answers, but not
    // yet with the new firmware (it may be rebooting).
    static constexpr int version_poll_ms = 500;

    // Outcome of an update run.
    struct UpdateResult
    {
        bool finished = false;
        int error_code = 0;  // 1 to 9 when the run failed
    };

    explicit ModuleConnection(const QString &port_name, int answer_timeout_ms, QObject *parent = nullptr);

    // Asks every request (the engine's identity query included) at most
    // `waits` times; a scan uses it to pass silent ports quickly.
    void limit_waits(int waits);

    // Opens the port, starts the engine and waits for the module's identity.
    // Returns the tool's exit status: 0 when the module answered.
    int connect_module();

    // 0D + data; the 66 data bytes of the 0x0E answer. False when unanswered.
    bool request_common(const QByteArray &data, QByteArray &answer);
    // 00 + which; the 64 data bytes of the 0x01 answer.
    bool request_info(quint8 which, QByteArray &answer);
    // The model name of the identification answer (empty when unanswered).
    bool query_model(QByteArray &model);

    // Runs the engine's update procedure with `image_path` (forced, as the
    // window program does). A failed run stops the engine at once; after a
    // finished one it keeps running for wait_for_new_firmware.
    UpdateResult run_update(const QString &image_path, const std::function<void(int)> &on_progress);

    // Asks the module for its version after an update until `check` is
    // settled: true when the module runs the image within the check's limit.
    // The module's 0x01 answers are judged as they come, however many.
    bool wait_for_new_firmware(FirmwareRunCheck &check);

    void close();

    // Ends the wait under way, and every later one, as unanswered. Safe from
    // any thread: a command gives up on a module that keeps the others waiting.
    void cancel();

    QString identity() const { return m_identity; }
    bool port_failed() const { return m_session.failed(); }
    QString error_text() const { return m_session.error_text(); }
    // Answers of codes 0x0E and 0x01 that no request has taken yet.
    const AnswerBuffer &common_answers() const { return m_common_answers; }
    const AnswerBuffer &info_answers() const { return m_info_answers; }
    VxPtl *engine() const { return m_session.engine(); }

private:
    bool wait_until(const std::function<bool()> &done, int timeout_ms);
    bool request(const std::function<void()> &send, AnswerBuffer &answers, QByteArray &answer);

    PortSession m_session;
    int m_answer_timeout_ms = 3000;
    int m_max_waits = max_unanswered_waits;
    bool m_waits_limited = false;
    std::atomic<bool> m_cancelled{false};
    QEventLoop m_loop;
    QString m_identity;
    int m_startup_error = 0;
    bool m_startup_done = false;
    AnswerBuffer m_common_answers;
    AnswerBuffer m_info_answers;
    UpdateResult m_update;
    // The check of wait_for_new_firmware while it runs: 0x01 answers go to
    // it, not to the buffer.
    FirmwareRunCheck *m_run_check = nullptr;
    qint64 m_run_check_answers = 0;
};
