// The command line's conversation with a module: what it keeps of answers
// the module sends on its own.

#include "ModSim.h"
#include "Wait.h"
#include "link/AnswerBuffer.h"
#include "link/ModuleConnection.h"

#include <QtTest>

class TestModuleConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answer_buffer_keeps_the_newest_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("appended");
        QTest::newRow("below capacity") << 4 << 3;
        QTest::newRow("at capacity") << 4 << 4;
        QTest::newRow("one over") << 4 << 5;
        QTest::newRow("a flood") << AnswerBuffer::default_capacity << 100000;
    }

    void answer_buffer_keeps_the_newest()
    {
        QFETCH(int, capacity);
        QFETCH(int, appended);
        AnswerBuffer buffer(capacity);
        for (int i = 0; i < appended; ++i)
            buffer.append(QByteArray::number(i));
        const int kept = qMin(capacity, appended);
        QCOMPARE(buffer.size(), kept);
        QCOMPARE(buffer.dropped(), qint64(appended - kept));
        for (int i = appended - kept; i < appended; ++i)
            QCOMPARE(buffer.take_first(), QByteArray::number(i));
        QVERIFY(buffer.isEmpty());
        QCOMPARE(buffer.take_first(), QByteArray());
    }

    // A module that floods 0x01 frames between requests: the answers kept
    // for the next request stay within their bound, however many come.
    void flood_of_answers_is_bounded()
    {
        const QByteArray flood = QByteArray(1, char(0x01)) + QByteArray(64, char(0x11));
        ModSim sim({"--flood", QString::fromLatin1(flood.toHex())});
        QVERIFY(sim.start());
        ModuleConnection module(sim.device(), 500);
        QCOMPARE(module.connect_module(), 0);
        const int wanted = 20 * AnswerBuffer::default_capacity;
        QVERIFY(wait_until(
            [&] { return module.info_answers().size() + module.info_answers().dropped() >= wanted; }, 60000));
        QVERIFY(module.info_answers().size() <= module.info_answers().capacity());
        QVERIFY(module.info_answers().dropped() >= wanted - module.info_answers().capacity());
        module.close();
    }
};

QTEST_GUILESS_MAIN(TestModuleConnection)
#include "tst_moduleconnection.moc"
