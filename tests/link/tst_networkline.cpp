// Opening a network line against servers that fail in the ways a plant's
// device servers do; the servers here are small fakes on loopback that
// answer the Telnet opening with a fixed script.
#include "DeviceServer.h"
#include "link/PortSession.h"

#include <QtTest>

#include <atomic>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Accepts one client on a free loopback port; once the client has said
// something, answers with `script` (or, when `close_at_once`, closes the
// connection instead) and then reads until the client leaves.
class FakeServer
{
public:
    FakeServer(const QByteArray &script, bool close_at_once)
        : m_script(script)
        , m_close_at_once(close_at_once)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_listener, 1) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    quint16 port() const { return m_port; }

private:
    // Waits for `fd` to be readable, watching the stop flag.
    bool readable(int fd)
    {
        while (!m_stop) {
            pollfd watched{fd, POLLIN, 0};
            if (::poll(&watched, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void serve()
    {
        if (!readable(m_listener))
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[256];
        bool answered = false;
        while (readable(client)) {
            if (::read(client, buffer, sizeof buffer) <= 0)
                break;
            if (m_close_at_once)
                break;
            if (!answered && !m_script.isEmpty())
                answered = ::send(client, m_script.constData(), size_t(m_script.size()), MSG_NOSIGNAL) > 0;
        }
        ::close(client);
    }

    QByteArray m_script;
    bool m_close_at_once = false;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

class TestNetworkLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refused_opening_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("close_at_once");
        QTest::addColumn<QString>("cause");
        QTest::newRow("COM port option refused") << QByteArray::fromHex("fffe2c") << false
                                                 << "the server refused the COM port control option";
        QTest::newRow("baud rate refused")
            << QByteArray::fromHex("fffd2c fffa2c6500002580fff0 fffa2c6608fff0 fffa2c6701fff0") << false
            << "the server refused the baud rate 115200 (it answered 9600)";
        QTest::newRow("settings never confirmed") << QByteArray::fromHex("fffd2c fffa2c6608fff0") << false
                                                  << "did not confirm baud rate 115200, parity none";
        QTest::newRow("no answer") << QByteArray() << false << "did not confirm baud rate 115200";
        QTest::newRow("connection closed") << QByteArray() << true << "the server closed the connection";
    }

    // The session does not open, and says why; no engine is made.
    void refused_opening()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, close_at_once);
        QFETCH(QString, cause);
        FakeServer server(script, close_at_once);
        QVERIFY(server.port() != 0);
        const QString address = QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port());
        PortSession session(address);
        session.set_network_open_timeout_ms(500);
        QVERIFY(!session.open());
        QVERIFY2(session.error_text().startsWith(address + " serial port open faild:"), qPrintable(session.error_text()));
        QVERIFY2(session.error_text().contains(cause), qPrintable(session.error_text()));
        QVERIFY(!session.engine());
        QVERIFY(!session.is_open());
    }

    void unknown_host()
    {
        PortSession session(QStringLiteral("tcp://no-such-host.invalid:2000"));
        QVERIFY(!session.open());
        QVERIFY2(session.error_text().endsWith("unknown host no-such-host.invalid"), qPrintable(session.error_text()));
    }
};

QTEST_GUILESS_MAIN(TestNetworkLine)
#include "tst_networkline.moc"
