// Opening a network line against servers that fail in the ways a plant's
// device servers do; the servers here are small fakes on loopback that
// answer the Telnet opening with a fixed script.
#include "FakeDeviceServer.h"
#include "FloodingDeviceServer.h"
#include "SilentListener.h"
#include "link/PortSession.h"

#include <QtTest>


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
        FakeDeviceServer server(script, close_at_once);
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

    void server_that_never_stops_data()
    {
        QTest::addColumn<QByteArray>("opening");
        QTest::addColumn<QByteArray>("pattern");
        const QByteArray agrees = QByteArray::fromHex("fffd2c");  // DO COM-PORT-OPTION
        QTest::newRow("endless subnegotiation") << agrees + QByteArray::fromHex("fffa2c65") << QByteArray(1, 'x');
        QTest::newRow("no-operation commands") << agrees << QByteArray::fromHex("fff1");
        QTest::newRow("option requests") << agrees << QByteArray::fromHex("fffd01fffb03");
        QTest::newRow("data") << agrees << QByteArray("module data ");
        QTest::newRow("unconfirmed settings over and over") << agrees << QByteArray::fromHex("fffa2c6608fff0");
    }

    // A server that keeps sending and never confirms the settings: the open
    // ends at its time limit and says what was not confirmed.
    void server_that_never_stops()
    {
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, pattern);
        FloodingDeviceServer server(opening, pattern);
        QVERIFY(server.port() != 0);
        const QString address = QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port());
        PortSession session(address);
        session.set_network_open_timeout_ms(500);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!session.open());
        // Ends, not fast: a wait that heeded no limit would hold it for good.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(server.sent() > 0);
        QVERIFY2(session.error_text().contains("did not confirm") || session.error_text().contains("too many"),
                 qPrintable(session.error_text()));
        QVERIFY(!session.engine());
    }

    // A raw line has nothing to agree on: connected is open, over IPv6 too.
    void raw_line_over_ipv6()
    {
        FakeDeviceServer server(QByteArray(), false, true);
        if (server.port() == 0)
            QSKIP("no IPv6 loopback here");
        PortSession session(QStringLiteral("tcp://[::1]:%1").arg(server.port()));
        QVERIFY2(session.open(), qPrintable(session.error_text()));
        QVERIFY(session.is_network_line());
        QVERIFY(session.engine());
        session.stop();
        QVERIFY(!session.is_open());
    }

    // A server that never completes the connection: the wait ends with
    // the time given for opening, and the text says nothing answered.
    void connection_without_answer()
    {
        SilentListener silent;
        QVERIFY(silent.port() != 0);
        const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port());
        PortSession session(address);
        session.set_network_open_timeout_ms(300);
        QVERIFY(!session.open());
        QVERIFY2(session.error_text().endsWith(address + " gave no answer within 0.3 s"),
                 qPrintable(session.error_text()));
        QVERIFY(!session.engine());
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
