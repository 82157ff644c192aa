#pragma once

#include "iomodule/ServiceLog.h"
#include "iomodule/StatusRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// An adapter's parameter commands as the parameter page gives them (factory
// restore, save, restart): one command at a time awaits its result, which
// is the next application-data answer. The result is the page's text and the
// service log's entry, which records the parameters before and after.
class ParameterFlow
{
public:
    // What a command from the page comes to: the bytes to send, or (when
    // `bytes` is empty) the text to show instead.
    struct Command
    {
        QByteArray bytes;
        QString refusal;
    };

    struct Result
    {
        bool success = false;
        QString text;           // for the page
        ServiceLogEntry entry;  // action, values and result; the caller names the module
    };

    // `type` as ParameterCommand::Type; `parameters` are the page's list,
    // read for a save only; `record` is the module's record now, whose
    // values the command replaces.
    Command request(int type, const QStringList &parameters, const StatusRecord &record);
    bool pending() const { return m_pending; }
    // Takes `answer` as the result of the command awaited.
    Result take_result(const QByteArray &answer);
    // No result is awaited any more; false when none was.
    bool forget();
    // The page gave up waiting: the command is forgotten, and its service-log
    // entry says the module did not answer (result 12). Only while pending.
    ServiceLogEntry time_out();

    // The texts of an accepted and of a refused command (the refusal's is
    // that of its code).
    static QString success_text();
    static QString failure_text();

private:
    QString action() const;

    bool m_pending = false;
    int m_type = 0;
    // Kept as they are; their log texts are made when the result comes.
    StatusRecord m_record;
    QStringList m_parameters;  // what a save writes
};
