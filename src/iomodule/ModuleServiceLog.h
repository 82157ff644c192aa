#pragma once

#include "firmware/UpdateOutcome.h"
#include "iomodule/ServiceLog.h"

#include <QString>

#include <memory>

// The service log as one connected module writes it: every line names the
// port, the identity and the model.
class ModuleServiceLog
{
public:
    // What the lines name the module by, and where they go.
    void set(const QString &port, const QString &identity, const QString &path);
    const QString &identity() const { return m_identity; }
    QString path() const { return m_log->path(); }

    // `entry` tells what was done; the module's names are filled in here.
    void append(ServiceLogEntry entry, const QString &model);
    // The same entry as the command line's for an update.
    void append_update(const UpdateOutcome &outcome);

private:
    std::unique_ptr<ServiceLog> m_log = std::make_unique<ServiceLog>();
    QString m_port;
    QString m_identity;
};
