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

    void flood_of_answers_is_bounded_data()
    {
        QTest::addColumn<QByteArray>("flood");
        QTest::newRow("application data answers")
            << QByteArray(1, char(0x0E)) + QByteArray(66, char(0x11));
        QTest::newRow("version blocks") << QByteArray(1, char(0x01)) + QByteArray(64, char(0x11));
    }

    // A module that floods answers between requests: the application data
    // answers kept for the next request stay within their bound, however
    // many come; version blocks that answer no query asked are not kept at
    // all.
    void flood_of_answers_is_bounded()
    {
        QFETCH(QByteArray, flood);
        ModSim sim({"--flood", QString::fromLatin1(flood.toHex())});
        QVERIFY(sim.start());
        ModuleConnection module(sim.device(), 500);
        QCOMPARE(module.connect_module(), 0);
        const int wanted = 20 * AnswerBuffer::default_capacity;
        const bool common = flood.at(0) == char(0x0E);
        const AnswerBuffer &kept = common ? module.common_answers() : module.info_answers();
        QVERIFY(wait_until(
            [&] {
                return (common ? kept.size() + kept.dropped() : module.info_answers_passed_over()) >= wanted;
            },
            60000));
        QVERIFY(kept.size() <= kept.capacity());
        if (common)
            QVERIFY(kept.dropped() >= wanted - kept.capacity());
        else
            QCOMPARE(kept.size(), 0);
        module.close();
    }
};

QTEST_GUILESS_MAIN(TestModuleConnection)
#include "tst_moduleconnection.moc"
