#pragma once

#include "SimConfig.h"
#include "SimFirmware.h"
#include "SimStatusRecord.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

class SimFaults;

// What the module does with each request: queries and test data are
// answered here, update steps go to the firmware (application or boot
// loader, SimFirmware), and application data (model, status record,
// parameter commands, calibration) is answered while the application runs.
// handle() takes one received payload and returns the answer payloads
// (none, usually one).
class SimModule : public QObject
{
    Q_OBJECT

public:
    // `config` must outlive the module; changes to it take effect at once.
    explicit SimModule(const SimConfig &config, SimFaults *faults, QObject *parent = nullptr);

    QList<QByteArray> handle(const QByteArray &payload);

    // Empty on success, otherwise the reason the value was refused.
    QString set_status_field(const QString &name, const QString &value);

signals:
    // A state change worth a line in the log.
    void note(const QString &text);
    // An answer given later than its request (a slow end step).
    void late_answer(const QByteArray &payload);

private:
    QList<QByteArray> handle_query(const QByteArray &data);
    QList<QByteArray> handle_common(const QByteArray &data);

    QByteArray identification_answer() const;
    QByteArray status_chunk_answer(const QByteArray &data) const;
    QByteArray parameter_answer(const QByteArray &data);
    QByteArray calibration_answer(const QByteArray &data);
    QByteArray identity_answer() const;

    static QByteArray info_answer(const QByteArray &block);
    static QByteArray common_answer(const QByteArray &data);

    const SimConfig &m_config;  // the session's, changed at run time by control lines
    SimFirmware m_firmware;
    SimStatusRecord m_record;
    SimStatusRecord m_factory_record;
    bool m_calibrating = false;
    QElapsedTimer m_calibration_clock;
};
