#include "ModSim.h"
#include "SimClient.h"

#include <QtTest>

class TestModSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prints_device_and_answers_identity()
    {
        ModSim sim;
        QVERIFY(sim.start());
        QVERIFY(sim.device().startsWith("/dev/"));
        SimClient client(sim.device());
        QVERIFY(client.open());
        const QByteArray answer = client.ask(QByteArray::fromHex("0002"));
        QCOMPARE(answer.size(), 65);
        QCOMPARE(answer.at(0), char(0x01));
        QCOMPARE(answer.right(12), QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5"));
        QVERIFY(sim.wait_for_log("out 01", 1000));
        QCOMPARE(sim.log_lines("in"), QStringList{"in 00 02"});
    }
};

QTEST_GUILESS_MAIN(TestModSim)
#include "tst_modsim.moc"
