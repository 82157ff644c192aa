/*
 * Checks how LineAddress sorts a text into a serial port name or a tcp or rfc2217 network address,
 * one table row per text. A single test compares every accessor with the row. A refused network
 * address reports kind serial, an empty host and port 0, so valid() has to be asked before kind()
 * is relied on.
 */
#include "link/LineAddress.h"

#include <QtTest>

// Makes the enum a type that a test data column can hold and QFETCH can read back.
Q_DECLARE_METATYPE(LineAddress::Kind)

class TestLineAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<LineAddress::Kind>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        using K = LineAddress::Kind;
        QTest::newRow("device path") << "/dev/ttyUSB0" << true << K::serial << "" << 0;
        // A colon alone does not make a network address; without a known scheme the whole text is
        // a port name.
        QTest::newRow("port name with a colon") << "COM3:" << true << K::serial << "" << 0;
        QTest::newRow("raw, IPv4") << "tcp://192.168.1.20:4001" << true << K::tcp << "192.168.1.20" << 4001;
        QTest::newRow("rfc2217, host name") << "rfc2217://cabinet-7.plant:2217" << true << K::rfc2217
                                           << "cabinet-7.plant" << 2217;
        // The scheme matches in either case, yet text() must return the capitals as given.
        QTest::newRow("scheme in capitals") << "RFC2217://localhost:1" << true << K::rfc2217 << "localhost" << 1;
        // The brackets are stripped from host(), and 65535 is the highest port taken.
        QTest::newRow("IPv6 in brackets") << "tcp://[::1]:65535" << true << K::tcp << "::1" << 65535;
        QTest::newRow("IPv6 with IPv4 tail") << "rfc2217://[::ffff:10.0.0.1]:2000" << true << K::rfc2217
                                            << "::ffff:10.0.0.1" << 2000;
        QTest::newRow("no port") << "tcp://10.0.0.1" << false << K::serial << "" << 0;
        QTest::newRow("empty port") << "tcp://10.0.0.1:" << false << K::serial << "" << 0;
        QTest::newRow("port 0") << "tcp://10.0.0.1:0" << false << K::serial << "" << 0;
        // Would wrap to 0 if cut to 16 bits.
        QTest::newRow("port 65536") << "tcp://10.0.0.1:65536" << false << K::serial << "" << 0;
        QTest::newRow("signed port") << "tcp://10.0.0.1:+80" << false << K::serial << "" << 0;
        QTest::newRow("no host") << "rfc2217://:2000" << false << K::serial << "" << 0;
        // Without brackets nothing tells whether 2000 is the port or the last group of the
        // address.
        QTest::newRow("IPv6 without brackets") << "tcp://::1:2000" << false << K::serial << "" << 0;
        QTest::newRow("unclosed bracket") << "tcp://[::1:2000" << false << K::serial << "" << 0;
        QTest::newRow("brackets round IPv4") << "tcp://[10.0.0.1]:2000" << false << K::serial << "" << 0;
        QTest::newRow("path after the port") << "tcp://host:2000/x" << false << K::serial << "" << 0;
        QTest::newRow("blank in host") << "tcp://a b:2000" << false << K::serial << "" << 0;
        QTest::newRow("scheme only") << "rfc2217://" << false << K::serial << "" << 0;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(LineAddress::Kind, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        const LineAddress address = LineAddress::parse(text);
        QCOMPARE(address.valid(), valid);
        QCOMPARE(address.text(), text);
        QCOMPARE(address.kind(), kind);
        QCOMPARE(address.host(), host);
        QCOMPARE(int(address.port()), port);
        // Every refused row starts with a network scheme, so the text still counts as naming a
        // network line although kind() says serial.
        QCOMPARE(LineAddress::names_network_line(text), kind != LineAddress::Kind::serial || !valid);
        // A refused address names itself and the reason.
        QCOMPARE(address.error_text().startsWith(text + ": "), !valid);
    }
};

// Expands to a main() of its own, so this test needs its own executable.
QTEST_GUILESS_MAIN(TestLineAddress)
#include "tst_lineaddress.moc"
