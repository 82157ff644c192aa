#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

// The module's end of the serial line: the master side of a pseudo-terminal
// whose slave device the client opens as its serial port. The slave is held
// open here as well, in raw mode, so the line discipline neither echoes nor
// rewrites bytes and reads on the master do not fail while no client has the
// device open.
class SimPty : public QObject
{
    Q_OBJECT

public:
    explicit SimPty(QObject *parent = nullptr);
    ~SimPty() override;

    // Opens the pair; on failure returns false and error() says why.
    bool open();
    QString device_path() const { return m_device_path; }
    QString error() const { return m_error; }
    bool is_open() const { return m_master_fd >= 0; }

    void write(const QByteArray &bytes);
    // Closes both sides, as a pulled USB adapter does; the client sees an error.
    void hang_up();

signals:
    void received(const QByteArray &bytes);

private:
    bool fail(const QString &what);
    bool open_slave();
    void read_available();
    void write_pending();
    void close_all();

    int m_master_fd = -1;
    int m_slave_fd = -1;
    QString m_device_path;
    QString m_error;
    QByteArray m_pending;  // bytes the kernel did not take yet
    std::unique_ptr<QSocketNotifier> m_read_notifier;
    std::unique_ptr<QSocketNotifier> m_write_notifier;
};
