/*
 * Pins down the byte layout of parameter commands and the checks on the values typed in for them.
 * Two sides are kept apart: build() and address_bytes() turn whatever they get into bytes, cutting
 * or zero-filling where it doesn't fit, while problem() finds the fault and returns its message,
 * empty if there is none. Values therefore have to pass problem() before build() if a wrong one is
 * not to reach the module in altered form. is_success() reads the module's reply.
 */
#include "iomodule/ParameterCommand.h"

#include <QtTest>

namespace {
// The order is fixed: IP address, DI base, mask, DO base, gateway, AI base, keep value, AO base.
// Rows refer to the entries by index, 0 to 7.
const QStringList worked_example{"192.168.2.100", "0", "255.255.255.0", "100", "192.168.2.1", "200", "3000", "300"};

QStringList with(int index, const QString &value)
{
    QStringList parameters = worked_example;
    parameters[index] = value;
    return parameters;
}

QByteArray zeros_after(const QByteArray &head)
{
    return head + QByteArray(ParameterCommand::message_size - head.size(), '\0');
}
}  // namespace

class TestParameterCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void build_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QByteArray>("command");
        // Addresses keep their written order, numbers go low byte first: 3000 is 0x0BB8 and
        // becomes B8 0B, 300 is 0x012C and becomes 2C 01. fromHex skips the spaces that set the
        // fields apart.
        QTest::newRow("save worked example")
            << 1 << worked_example
            << zeros_after(QByteArray::fromHex("05AAC0A80264 0000 FFFFFF00 6400 C0A80201 C800 B80B 2C01"));
        QTest::newRow("restore ignores values") << 0 << worked_example << zeros_after(QByteArray::fromHex("0555"));
        QTest::newRow("restart") << 2 << QStringList() << zeros_after(QByteArray::fromHex("0588"));
        // An unknown type is not rejected: 7 builds the same restart command as 2, so a caller
        // must not pass a stray value.
        QTest::newRow("other type restarts") << 7 << worked_example << zeros_after(QByteArray::fromHex("0588"));
        // 300 = 256 + 44, and 44 is 2C.
        QTest::newRow("address part 300 keeps low 8 bits")
            << 1 << with(0, "300.1.2.3")
            << zeros_after(QByteArray::fromHex("05AA2C010203 0000 FFFFFF00 6400 C0A80201 C800 B80B 2C01"));
        // 65537 = 65536 + 1 leaves 1, sent as 01 00.
        QTest::newRow("number keeps low 16 bits")
            << 1 << with(6, "65537")
            << zeros_after(QByteArray::fromHex("05AAC0A80264 0000 FFFFFF00 6400 C0A80201 C800 0100 2C01"));
        QTest::newRow("short list gives zeros")
            << 1 << QStringList({"10.0.0.1"}) << zeros_after(QByteArray::fromHex("05AA0A000001"));
    }

    void build()
    {
        QFETCH(int, type);
        QFETCH(QStringList, parameters);
        QFETCH(QByteArray, command);
        QCOMPARE(ParameterCommand::build(type, parameters).toHex(' '), command.toHex(' '));
    }

    void address_bytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("complete") << "192.168.2.1" << QByteArray::fromHex("C0A80201");
        QTest::newRow("two parts") << "10.20" << QByteArray::fromHex("0A140000");
        QTest::newRow("empty") << "" << QByteArray::fromHex("00000000");
        // An empty part counts as 0 and keeps its place, so 3 and 4 stay third and fourth.
        QTest::newRow("empty parts count") << "1..3.4" << QByteArray::fromHex("01000304");
        QTest::newRow("five parts") << "1.2.3.4.5" << QByteArray::fromHex("01020304");
        QTest::newRow("not numbers") << "a.b.c.d" << QByteArray::fromHex("00000000");
    }

    void address_bytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ParameterCommand::address_bytes(text).toHex(), bytes.toHex());
    }

    void answer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("success");
        QTest::newRow("BB") << zeros_after(QByteArray::fromHex("05BB")) << true;
        QTest::newRow("other") << zeros_after(QByteArray::fromHex("05EE")) << false;
        QTest::newRow("zero") << zeros_after(QByteArray()) << false;
        QTest::newRow("too short") << QByteArray::fromHex("05") << false;
    }

    void answer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, success);
        QCOMPARE(ParameterCommand::is_success(answer), success);
    }

    void problem_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("message");
        QTest::newRow("worked example") << worked_example << "";
        QTest::newRow("ip three parts") << with(0, "192.168.2") << "IP地址非法!";
        QTest::newRow("ip part 256") << with(0, "192.168.2.256") << "IP地址非法!";
        QTest::newRow("ip letters") << with(0, "a.b.c.d") << "IP地址非法!";
        QTest::newRow("mask five parts") << with(2, "255.255.255.0.0") << "子网掩码非法!";
        QTest::newRow("gateway empty part") << with(4, "192..2.1") << "网关非法!";
        QTest::newRow("DI 8192") << with(1, "8192") << "DI基地址非法!";
        QTest::newRow("DO 12288") << with(3, "12288") << "DO基地址非法!";
        // 12288 is refused while 100 and 12289 both pass, so the refused values are not simply
        // those above some limit.
        QTest::newRow("DO 12289") << with(3, "12289") << "";
        QTest::newRow("AI 65536") << with(5, "65536") << "AI基地址溢出";
        QTest::newRow("AI 65535") << with(5, "65535") << "";
        QTest::newRow("AO not a number") << with(7, "12a") << "AO基地址非法!";
        QTest::newRow("DI negative") << with(1, "-1") << "DI基地址非法!";
        QTest::newRow("keep 65536") << with(6, "65536") << "数值溢出";
        QTest::newRow("keep 65535") << with(6, "65535") << "";
        // Two faults at once: DI 70000 is too large and AI 9000 is not allowed as a base. The AI
        // message wins although DI comes earlier in the list, because overflow is looked at later.
        QTest::newRow("range before overflow") << changed(with(1, "70000"), 5, "9000") << "AI基地址非法!";
        // The address with three parts comes first in the list, yet the DI message is returned.
        QTest::newRow("numbers before addresses") << changed(with(0, "1.2.3"), 1, "8192") << "DI基地址非法!";
        QTest::newRow("DI empty") << with(1, "") << "DI基地址非法!";
        // A number conversion would take +5 as 5; here a sign makes the entry invalid.
        QTest::newRow("DO with sign") << with(3, "+5") << "DO基地址非法!";
        QTest::newRow("keep with space") << with(6, "30 0") << "数值溢出";
        // Twenty digits exceed even 64 bits. The text must still be reported as an overflow, not
        // as something that is no number.
        QTest::newRow("huge number") << with(5, "99999999999999999999") << "AI基地址溢出";
        // Dropping the first entry shifts the others, so the count has to be checked before
        // entries are read by index.
        QTest::newRow("seven entries") << QStringList(worked_example.mid(1)) << "参数数量错误!";
    }

    void problem()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QString, message);
        QCOMPARE(ParameterCommand::problem(parameters), message);
    }

private:
    // Takes the list by value and alters one more entry, which lets a row combine two faults on
    // top of with().
    static QStringList changed(QStringList parameters, int index, const QString &value)
    {
        parameters[index] = value;
        return parameters;
    }
};

QTEST_GUILESS_MAIN(TestParameterCommand)
#include "tst_parametercommand.moc"
