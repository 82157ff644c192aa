#pragma once

#include "iomodule/StatusDownload.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;

// One request/answer exchange at a time with a module, for programs without
// pages (the command line): identify the model, read the status record, send
// a parameter command. Requests leave through `data_out` (application data,
// code 0x0D); the module's 0x0E answers come in through `on_data_in`. An
// unanswered request is sent again every tick; an operation that makes no
// progress for the answer time fails.
class ModuleClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int default_tick_ms = 200;
    static constexpr int default_answer_ms = 3000;

    explicit ModuleClient(QObject *parent = nullptr);
    ~ModuleClient() override;

    // Timing setting: resend interval and the time without progress after
    // which an operation fails.
    void set_timing_ms(int tick_ms, int answer_ms);

    void read_model();
    void read_status();
    // Sent once (a module must not get a save twice); failed without answer.
    void send_parameter_command(int type, const QStringList &parameters = {});

    bool busy() const { return m_operation != Idle; }
    const StatusRecord &status_record() const { return m_status.record(); }

Q_SIGNALS:
    void data_out(QByteArray dat);
    void model_read(QString model);
    void status_read();
    void parameter_result(bool success);
    void failed(QString reason);

public Q_SLOTS:
    void on_data_in(QByteArray dat);

private:
    enum Operation { Idle, Model, Status, Parameter };

    void begin(Operation operation);
    void finish();
    void send_request();
    void on_tick();

    Operation m_operation = Idle;
    StatusDownload m_status;
    QByteArray m_command;
    int m_answer_ms = default_answer_ms;
    QElapsedTimer m_since_progress;
    std::unique_ptr<QTimer> m_tick_timer;
};
