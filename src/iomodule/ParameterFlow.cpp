#include "iomodule/ParameterFlow.h"

#include "firmware/UpdateOutcome.h"
#include "iomodule/ParameterCommand.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonValue>

ParameterFlow::Command ParameterFlow::request(int type, const QStringList &parameters, const StatusRecord &record)
{
    QStringList written;
    if (type == ParameterCommand::Save) {
        written = parameters;
        qDebug() << written;
        // A save without the full list would write zeros into the module.
        if (written.size() != ParameterCommand::parameter_count)
            return {QByteArray(), failure_text()};
    }
    // State changes only after the list has passed, so a refused save leaves a command already
    // pending untouched.
    m_pending = true;
    m_type = type;
    m_record = record;
    m_parameters = written;
    return {ParameterCommand::build(type, written), QString()};
}

ParameterFlow::Result ParameterFlow::take_result(const QByteArray &answer)
{
    m_pending = false;
    Result result;
    result.success = ParameterCommand::is_success(answer);
    result.text = result.success ? success_text() : failure_text();
    result.entry.action = action();
    result.entry.before = ServiceLog::parameter_values(m_record.parameter_texts());
    if (result.success && m_type == ParameterCommand::Save)
        result.entry.after = ServiceLog::parameter_values(m_parameters);
    result.entry.result = result.success ? int(UpdateOutcome::success) : int(UpdateOutcome::refused);
    result.entry.result_text = result.text;
    return result;
}

bool ParameterFlow::forget()
{
    const bool was_pending = m_pending;
    m_pending = false;
    return was_pending;
}

ServiceLogEntry ParameterFlow::time_out()
{
    m_pending = false;
    ServiceLogEntry entry;
    entry.action = action();
    entry.before = ServiceLog::parameter_values(m_record.parameter_texts());
    entry.result = int(UpdateOutcome::no_answer);
    entry.result_text = UpdateOutcome::code_text(UpdateOutcome::no_answer);
    return entry;
}

QString ParameterFlow::success_text()
{
    return QCoreApplication::translate("ParameterFlow", "成功");
}

QString ParameterFlow::failure_text()
{
    return UpdateOutcome::code_text(UpdateOutcome::refused);
}

QString ParameterFlow::action() const
{
    switch (m_type) {
    case ParameterCommand::Save: return QStringLiteral("config set");
    case ParameterCommand::Restore: return QStringLiteral("config restore");
    default: return QStringLiteral("restart");
    }
}
