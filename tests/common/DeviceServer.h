#pragma once

// Serial device servers on loopback in front of simulated modules' pseudo-
// terminals: ser2net (a Telnet RFC 2217 accepter or a raw one) or socat
// (raw TCP). Each server listens on a free port of 127.0.0.1, is started by
// the test and stopped with the fixture, or killed with the test when it
// dies. Their output goes to files, shown when the test function failed.
// port_names() are the addresses the program is given, or the devices
// themselves for a local line.

#include "ChildProcess.h"
#include "Wait.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QMetaType>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

enum class LineKind {
    pty,           // the simulator's pseudo-terminal itself
    socat_tcp,     // socat, raw TCP
    ser2net_tcp,   // ser2net's raw accepter
    ser2net_rfc2217,  // ser2net's Telnet accepter with COM port control
};
Q_DECLARE_METATYPE(LineKind)

class DeviceServer
{
public:
    static constexpr int listen_timeout_ms = 10000;

    DeviceServer(LineKind kind, const QStringList &devices) : m_kind(kind), m_devices(devices) {}
    DeviceServer(LineKind kind, const QString &device) : DeviceServer(kind, QStringList{device}) {}
    ~DeviceServer() { stop(); }
    DeviceServer(const DeviceServer &) = delete;
    DeviceServer &operator=(const DeviceServer &) = delete;

    // The line kinds the program's engine is tested on, as data rows.
    static void add_line_rows(const char *column = "line")
    {
        QTest::addColumn<LineKind>(column);
        QTest::newRow("pty") << LineKind::pty;
        QTest::newRow("socat tcp") << LineKind::socat_tcp;
        QTest::newRow("ser2net rfc2217") << LineKind::ser2net_rfc2217;
    }

    static const char *scheme(LineKind kind)
    {
        return kind == LineKind::ser2net_rfc2217 ? "rfc2217" : "tcp";
    }

    // A port of 127.0.0.1 that nothing listens on just now.
    static quint16 free_port()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        quint16 port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }

    // True when something listens on `port` of 127.0.0.1 (the kernel's
    // table; a trial connection would be served as a client).
    static bool listening(quint16 port)
    {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        const QByteArray local = QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields.at(1) == local && fields.at(3) == "0A")
                return true;
        }
        return false;
    }

    // Starts the servers and waits until each listens; a port taken by
    // someone else meanwhile is given up for another.
    bool start()
    {
        if (m_kind == LineKind::pty) {
            m_names = m_devices;
            return true;
        }
        for (int attempt = 0; attempt < 5; ++attempt) {
            stop();
            if (start_once())
                return true;
        }
        return false;
    }

    QStringList port_names() const { return m_names; }
    QString port_name() const { return m_names.value(0); }
    QList<quint16> ports() const { return m_ports; }

    // Ends the servers and the connections they serve (socat serves each in
    // a child of its own, in the server's process group).
    void stop()
    {
        for (auto &process : m_processes) {
            process->end();
            ChildProcess::show_output_on_failure(process->program(), output_path(process->program()));
        }
        m_processes.clear();
        m_ports.clear();
        m_names.clear();
    }

private:
    bool start_once()
    {
        for (int i = 0; i < m_devices.size(); ++i) {
            // The kernel may hand the same free port out twice in a row; a
            // server's accepters need one each.
            quint16 port = free_port();
            for (int tries = 0; port != 0 && m_ports.contains(port) && tries < 20; ++tries)
                port = free_port();
            if (port == 0 || m_ports.contains(port))
                return false;
            m_ports << port;
            m_names << QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme(m_kind))).arg(port);
        }
        if (m_kind == LineKind::socat_tcp) {
            for (int i = 0; i < m_devices.size(); ++i)
                launch("socat", {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(m_ports.at(i)),
                                 QStringLiteral("OPEN:%1,rawer").arg(m_devices.at(i))});
        } else {
            launch("ser2net", {"-n", "-c", write_ser2net_config()});
        }
        const QDeadlineTimer deadline(listen_timeout_ms);
        for (const quint16 port : m_ports) {
            const bool listens = wait_until([&] { return listening(port) || !all_running(); },
                                            int(deadline.remainingTime()));
            if (!listens || !all_running())
                return false;
        }
        return true;
    }

    bool all_running() const
    {
        for (const auto &process : m_processes) {
            if (process->state() != QProcess::Running)
                return false;
        }
        return true;
    }

    QString write_ser2net_config()
    {
        const QString accepter = m_kind == LineKind::ser2net_rfc2217 ? QStringLiteral("telnet(rfc2217),tcp")
                                                                      : QStringLiteral("tcp");
        QByteArray yaml;
        for (int i = 0; i < m_devices.size(); ++i) {
            yaml += QStringLiteral("connection: &line%1\n"
                                   "  accepter: %2,127.0.0.1,%3\n"
                                   "  connector: serialdev,%4,115200n81,local\n"
                                   "  options:\n"
                                   "    chardelay: false\n")
                        .arg(i)
                        .arg(accepter)
                        .arg(m_ports.at(i))
                        .arg(m_devices.at(i))
                        .toUtf8();
        }
        const QString path = m_dir.filePath("ser2net.yaml");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(yaml);
        return path;
    }

    void launch(const QString &program, const QStringList &arguments)
    {
        auto process = std::make_unique<ChildProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(output_path(program), QIODevice::Append);
        process->start(program, arguments);
        process->waitForStarted(5000);
        m_processes.push_back(std::move(process));
    }

    QString output_path(const QString &program) const { return m_dir.filePath(program + ".out"); }

    LineKind m_kind;
    QStringList m_devices;
    QStringList m_names;
    QList<quint16> m_ports;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<ChildProcess>> m_processes;
};
