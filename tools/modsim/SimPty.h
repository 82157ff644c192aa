#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>

// The module's end of the serial line: the master side of a pseudo-terminal
// whose slave device the client opens as its serial port. The slave is set to
// raw mode once (the setting outlives the open), so the line discipline
// neither echoes nor rewrites bytes.
//
// Like a real serial port, the line carries nothing while no client has the
// device open: the kernel would keep bytes written then and hand them to the
// next client, so they are dropped here. Reads on the master fail with EIO
// while no client is there; the line then checks every few milliseconds for
// one to come back instead of giving up.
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
    bool has_client() const { return m_client_present; }

    void write(const QByteArray &bytes);
    // Bytes written but not yet taken by the kernel (the client is slow or
    // does not read).
    int pending_bytes() const { return m_pending.size(); }
    // A module that stops reading leaves what the client writes in the
    // line, which backs up until the client's writes no longer go through.
    void set_reading(bool reading);
    // Closes both sides, as a pulled USB adapter does; the client sees an error.
    void hang_up();

signals:
    void received(const QByteArray &bytes);

private:
    bool fail(const QString &what);
    bool set_raw_mode();
    void read_available();
    bool client_attached() const;
    void probe_for_client();
    void client_gone();
    void write_pending();
    void close_all();

    int m_master_fd = -1;
    QString m_device_path;
    QString m_error;
    QByteArray m_pending;  // bytes the kernel did not take yet
    std::unique_ptr<QSocketNotifier> m_read_notifier;
    std::unique_ptr<QSocketNotifier> m_write_notifier;
    QTimer m_probe;
    bool m_client_present = false;
    bool m_reading = true;
};
