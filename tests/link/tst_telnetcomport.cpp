#include "link/TelnetComPort.h"

#include <QtTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// What ser2net 4 says when a client has asked for the COM port option and
// binary transmission: its own options, a modem-state notification and its
// confirmation of 115200 8N1 without flow control.
const char ser2net_greeting[] = "fffb03 fffd03 fffb01 fffe01 fffd00 fffb00 fffd2c"
                                "fffa2c6b00fff0"
                                "fffa2c650001c200fff0 fffa2c6608fff0 fffa2c6701fff0 fffa2c6801fff0 fffa2c6901fff0";

// The settings the client asks for once the server agrees to the option.
const char settings_request[] = "fffa2c010001c200fff0 fffa2c0208fff0 fffa2c0301fff0 fffa2c0401fff0 fffa2c0501fff0";

QByteArray decode(TelnetComPort &telnet, const QByteArray &raw)
{
    QByteArray data;
    telnet.decode(raw.constData(), raw.size(), data);
    return data;
}

// A client past the opening: the server has agreed to everything asked.
void open_session(TelnetComPort &telnet)
{
    telnet.opening_request();
    decode(telnet, hex(ser2net_greeting));
    telnet.encode(QByteArray());
}

}  // namespace

class TestTelnetComPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opening_against_ser2net()
    {
        TelnetComPort telnet;
        QCOMPARE(telnet.opening_request(), hex("fffb2c fffb00 fffd00"));
        QCOMPARE(decode(telnet, hex(ser2net_greeting)), QByteArray());
        QVERIFY(telnet.settings_confirmed());
        QCOMPARE(telnet.failure_text(), QString());
        // Suppress go-ahead agreed both ways, echo refused, binary and the
        // COM port option taken as the answers they are; then the settings.
        QCOMPARE(telnet.encode(QByteArray()), hex("fffd03 fffb03 fffe01") + hex(settings_request));
        QCOMPARE(telnet.encode(QByteArray()), QByteArray());
    }

    void settings_wait_for_the_option()
    {
        TelnetComPort telnet;
        telnet.opening_request();
        QCOMPARE(telnet.encode(QByteArray()), QByteArray());
        decode(telnet, hex("fffd2c"));
        QCOMPARE(telnet.encode(QByteArray()), hex(settings_request));
        QVERIFY(!telnet.settings_confirmed());
        QCOMPARE(telnet.unconfirmed_settings(),
                 QStringLiteral("baud rate 115200, data size 8, parity none, stop size 1, no flow control"));
        decode(telnet, hex("fffa2c650001c200fff0 fffa2c6608fff0"));
        QCOMPARE(telnet.unconfirmed_settings(), QStringLiteral("parity none, stop size 1, no flow control"));
        // A modem-state notification and the server's answer to modem lines
        // never asked for change nothing.
        decode(telnet, hex("fffa2c6bb0fff0 fffa2c6a60fff0"));
        QVERIFY(!telnet.settings_confirmed());
        QCOMPARE(telnet.failure_text(), QString());
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("named");
        QTest::newRow("option refused") << hex("fffe2c") << "COM port control option";
        QTest::newRow("baud rate 9600") << hex("fffd2c fffa2c6500002580fff0") << "baud rate 115200 (it answered 9600)";
        QTest::newRow("baud rate cut short") << hex("fffd2c fffa2c650001fff0") << "baud rate 115200 (it answered 00 01)";
        QTest::newRow("seven data bits") << hex("fffd2c fffa2c6607fff0") << "data size 8 (it answered 7)";
        QTest::newRow("even parity") << hex("fffd2c fffa2c6703fff0") << "parity none (it answered 3)";
        QTest::newRow("two stop bits") << hex("fffd2c fffa2c6802fff0") << "stop size 1 (it answered 2)";
        QTest::newRow("hardware flow control") << hex("fffd2c fffa2c6903fff0") << "no flow control (it answered 3)";
        QTest::newRow("option withdrawn later") << hex(ser2net_greeting) + hex("fffe2c") << "COM port control option";
    }

    // A server that does not take what the line needs is a failure naming
    // what it refused.
    void refusals()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, named);
        TelnetComPort telnet;
        telnet.opening_request();
        decode(telnet, answer);
        QVERIFY2(telnet.failure_text().contains(named), qPrintable(telnet.failure_text()));
        QVERIFY(telnet.failure_text().startsWith("the server refused"));
    }

    void data_from_the_server_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("plain frame") << hex("80000202 81") << hex("8000020281");
        QTest::newRow("doubled FF") << hex("80ffff01ffff81") << hex("80ff01ff81");
        QTest::newRow("line-state notification inside a frame") << hex("8001 fffa2c6a60fff0 0281") << hex("80010281");
        QTest::newRow("modem-state notification") << hex("80 fffa2c6bb0fff0 81") << hex("8081");
        QTest::newRow("FF inside a notification") << hex("01 fffa2c6bffff fff0 02") << hex("0102");
        QTest::newRow("flow-control suspend and resume") << hex("01 fffa2c6cfff0 fffa2c6dfff0 02") << hex("0102");
        QTest::newRow("no operation, go-ahead, data mark") << hex("01 fff1 fff9 fff2 02") << hex("0102");
        QTest::newRow("another option's subnegotiation") << hex("01 fffa1801fff0 02") << hex("0102");
        QTest::newRow("CR NUL kept in binary mode") << hex("0d000d0a") << hex("0d000d0a");
        QTest::newRow("overlong subnegotiation") << hex("01 fffa2c6b") + QByteArray(200, '\x55') + hex("fff0 02")
                                                 << hex("0102");
        QTest::newRow("subnegotiation ended by another command") << hex("01 fffa2c6b00 fffb03 02") << hex("0102");
    }

    // Whatever the server mixes into the stream, the module's bytes come
    // out as sent, however the stream is cut into reads.
    void data_from_the_server()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, data);
        TelnetComPort whole;
        open_session(whole);
        QCOMPARE(decode(whole, raw), data);
        QCOMPARE(whole.failure_text(), QString());
        for (int cut = 1; cut < raw.size(); ++cut) {
            TelnetComPort split;
            open_session(split);
            QByteArray joined = decode(split, raw.left(cut));
            joined += decode(split, raw.mid(cut));
            QVERIFY2(joined == data, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        TelnetComPort bytewise;
        open_session(bytewise);
        QByteArray joined;
        for (const char byte : raw)
            joined += decode(bytewise, QByteArray(1, byte));
        QCOMPARE(joined, data);
    }

    void binary_mode_changes_within_a_read_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("turned on") << QByteArray() << hex("0d00 fffb00 0d00") << hex("0d 0d00");
        QTest::newRow("turned off") << hex("fffb00") << hex("0d00 fffc00 0d00") << hex("0d00 0d");
    }

    // Binary mode holds from the byte after its negotiation, not from the
    // next read: the NUL after a CR is data in it and dropped outside it.
    void binary_mode_changes_within_a_read()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, data);
        TelnetComPort telnet;
        decode(telnet, before);
        QCOMPARE(decode(telnet, raw), data);
    }

    void data_to_the_server()
    {
        TelnetComPort telnet;
        open_session(telnet);
        QCOMPARE(telnet.encode(hex("80ff0d00ffff81")), hex("80ffff0d00ffffffff81"));
        QCOMPARE(telnet.encode(QByteArray(3, '\xff')), QByteArray(6, '\xff'));
    }

    // Answers the server is owed go out before the next data, once.
    void answers_go_before_data()
    {
        TelnetComPort telnet;
        open_session(telnet);
        decode(telnet, hex("fffd18 fffb05"));
        QCOMPARE(telnet.encode(hex("01")), hex("fffc18 fffe05 01"));
        QCOMPARE(telnet.encode(hex("02")), hex("02"));
    }

    // Options already in the asked state get no answer, so the two ends
    // never bounce a request between them.
    void no_answer_to_a_state_already_in_force()
    {
        TelnetComPort telnet;
        open_session(telnet);
        decode(telnet, hex("fffb03 fffd03 fffd2c fffb00 fffe01 fffc01"));
        QCOMPARE(telnet.encode(QByteArray()), QByteArray());
        // Withdrawn options are acknowledged once.
        decode(telnet, hex("fffc03 fffc03"));
        QCOMPARE(telnet.encode(QByteArray()), hex("fffe03"));
    }

    // Answers wait for the next write, within a bound: a server that asks
    // without end while nothing is written fails the line.
    void endless_requests_fail_the_line()
    {
        TelnetComPort telnet;
        open_session(telnet);
        QByteArray requests;
        for (int i = 0; i < TelnetComPort::max_reply_bytes; ++i)
            requests += hex("fffd63");
        decode(telnet, requests);
        QCOMPARE(telnet.failure_text(), QStringLiteral("the server asks for options without end"));
        QVERIFY(telnet.encode(QByteArray()).size() <= TelnetComPort::max_reply_bytes);
    }

    // A server that will not go binary gets CR NUL for CR and has the NUL
    // after its own CR taken away.
    void without_binary_transmission()
    {
        TelnetComPort telnet;
        telnet.opening_request();
        decode(telnet, hex("fffe00 fffc00 fffd2c"));
        telnet.encode(QByteArray());
        QCOMPARE(telnet.encode(hex("410d42")), hex("410d0042"));
        QCOMPARE(decode(telnet, hex("0d00 0d0a 0d")), hex("0d0d0a0d"));
        QCOMPARE(decode(telnet, hex("00 41")), hex("41"));
    }
};

QTEST_GUILESS_MAIN(TestTelnetComPort)
#include "tst_telnetcomport.moc"
