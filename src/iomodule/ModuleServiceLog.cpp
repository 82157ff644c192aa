/*
 * Stamps the port and identity kept by set() onto each entry and passes it to a ServiceLog, which
 * set() replaces with one for the new path.
 */
#include "iomodule/ModuleServiceLog.h"

void ModuleServiceLog::set(const QString &port, const QString &identity, const QString &path)
{
    m_port = port;
    m_identity = identity;
    m_log = std::make_unique<ServiceLog>(path);
}

void ModuleServiceLog::append(ServiceLogEntry entry, const QString &model)
{
    entry.port = m_port;
    entry.identity = m_identity;
    entry.model = model;
    m_log->append(entry);
}

void ModuleServiceLog::append_update(const UpdateOutcome &outcome)
{
    m_log->append(ServiceLog::update_entry(outcome, m_port));
}
