/*
 * Runs one operation at a time against a module, driven by a repeating timer and by incoming
 * answers. Each operation enters through begin(), which sends the first request at once, and
 * leaves through finish(), followed by a result signal or failed(). The current operation decides
 * how an answer is read, as the answer itself is not checked for what it replies to.
 */
#include "iomodule/ModuleClient.h"

#include "iomodule/ParameterCommand.h"
#include "iomodule/SyncPayloads.h"

#include <QTimer>

ModuleClient::ModuleClient(QObject *parent)
    : QObject(parent)
    , m_tick_timer(std::make_unique<QTimer>())
{
    m_tick_timer->setInterval(default_tick_ms);
    connect(m_tick_timer.get(), &QTimer::timeout, this, &ModuleClient::on_tick);
}

ModuleClient::~ModuleClient() = default;

void ModuleClient::set_timing_ms(int tick_ms, int answer_ms)
{
    m_tick_timer->setInterval(tick_ms);
    m_answer_ms = answer_ms;
}

void ModuleClient::read_model()
{
    begin(Model);
}

void ModuleClient::read_status()
{
    m_status.reset();
    begin(Status);
}

void ModuleClient::send_parameter_command(int type, const QStringList &parameters)
{
    // The bytes must be stored before begin(), which sends them immediately.
    m_command = ParameterCommand::build(type, parameters);
    begin(Parameter);
}

void ModuleClient::begin(Operation operation)
{
    // There is no check for a running operation: a call while busy replaces it, and no signal
    // reports its end.
    m_operation = operation;
    m_since_progress.start();
    m_tick_timer->start();
    send_request();
}

void ModuleClient::finish()
{
    m_operation = Idle;
    m_tick_timer->stop();
}

void ModuleClient::send_request()
{
    switch (m_operation) {
    case Model: emit data_out(SyncPayloads::identification_request()); break;
    case Status: emit data_out(m_status.next_request()); break;
    case Parameter: emit data_out(m_command); break;
    case Idle: break;
    }
}

void ModuleClient::on_tick()
{
    // Time is looked at only on a tick, so a failure can come up to one interval after the limit.
    // With the defaults, 200 ms and 3000 ms, that is around the 15th tick.
    if (m_since_progress.elapsed() >= m_answer_ms) {
        finish();
        emit failed(QStringLiteral("no answer from the module"));
        return;
    }
    if (m_operation != Parameter)
        send_request();
}

void ModuleClient::on_data_in(QByteArray dat)
{
    switch (m_operation) {
    case Model:
        // Finishing before the signal lets a connected slot begin the next operation; in the other
        // order, finish() would stop that one.
        finish();
        emit model_read(SyncPayloads::model_name(dat));
        break;
    case Status:
        if (!m_status.take_answer(dat))
            break;
        // Only an accepted answer restarts the clock, so a long record may take longer than the
        // limit in total, while refused answers do not prolong the wait.
        m_since_progress.start();
        if (m_status.complete()) {
            finish();
            emit status_read();
        } else {
            send_request();
        }
        break;
    case Parameter:
        finish();
        emit parameter_result(ParameterCommand::is_success(dat));
        break;
    case Idle: break;
    }
}
