// The waits of the update steps against a module that sends faster than
// the program reads: every wait ends by its deadline, the engine's quit or,
// for a query, a stop, however many frames keep coming; and a version query
// takes only an answer of a version block's shape.
#include "firmware/StepExchange.h"
#include "firmware/UpdateChannel.h"
#include "firmware/UpdateStep.h"

#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(UpdateStep::Id)

namespace {

constexpr int answer_time_ms = 100;
const QByteArray identity = QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5");

QByteArray info_answer(const QByteArray &data)
{
    QByteArray answer(1, char(0x01));
    answer += data;
    answer.append(QByteArray(65 - answer.size(), '\0'));
    return answer;
}

QByteArray block(const QByteArray &first_text)
{
    QByteArray data(64, '\0');
    data.replace(0, first_text.size(), first_text);
    data.replace(52, 7, "QH-PX30");
    return data;
}

const QByteArray identity_answer = info_answer(QByteArray(52, '\0') + identity);
const QByteArray application_answer = info_answer(block("APP.PX30"));

// A line on which a frame is always waiting: each take costs the program a
// millisecond of its clock, so the module is always ahead. After
// `runaway_frames` the flood stops, so that a wait that would never end
// still ends the test, marked as run away.
class FloodChannel : public UpdateChannel
{
public:
    static constexpr int runaway_frames = 100000;

    QByteArray flood;
    QList<QByteArray> answers_after;  // sent once this many frames came, see below
    int answer_after_frames = -1;
    int stop_after_frames = -1;
    int quit_after_frames = -1;
    int frames = 0;
    bool ran_away = false;
    qint64 now = 0;

    void msg_push(QByteArray) override {}
    bool take_frame(QByteArray &out, int) override
    {
        ++frames;
        now += 1;
        if (frames >= runaway_frames) {
            ran_away = true;
            return false;
        }
        out = frames == answer_after_frames && !answers_after.isEmpty() ? answers_after.takeFirst() : flood;
        return true;
    }
    void discard_received() override {}
    bool is_running() const override { return quit_after_frames < 0 || frames < quit_after_frames; }
    bool stop_requested() const override { return stop_after_frames >= 0 && frames >= stop_after_frames; }
    int answer_timeout_ms() const override { return answer_time_ms; }
    qint64 clock_ms() const override { return now; }
    void report_identity(const QString &) override {}
    void report_progress(uchar) override {}
};

}  // namespace

class TestStepExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void flood_ends_the_wait_data()
    {
        QTest::addColumn<UpdateStep::Id>("step");
        QTest::addColumn<QByteArray>("flood");
        QTest::addColumn<int>("stop_after");
        QTest::addColumn<int>("quit_after");
        QTest::addColumn<int>("frames");  // the frames the wait took
        QTest::newRow("version query, identity answers: its deadline")
            << UpdateStep::version << identity_answer << -1 << -1 << answer_time_ms;
        QTest::newRow("identity query, version blocks: its deadline")
            << UpdateStep::identity << application_answer << -1 << -1 << answer_time_ms;
        QTest::newRow("run check, identity answers: its deadline")
            << UpdateStep::run_check << identity_answer << -1 << -1 << answer_time_ms;
        QTest::newRow("version query, stop: at once") << UpdateStep::version << identity_answer << 10 << -1 << 10;
        QTest::newRow("version query, engine quits: at once")
            << UpdateStep::version << identity_answer << -1 << 10 << 10;
        // A request that writes to the module has its whole wait.
        QTest::newRow("packet, stop: its deadline")
            << UpdateStep::packets << identity_answer << 10 << -1 << answer_time_ms;
        QTest::newRow("packet, engine quits: at once") << UpdateStep::packets << identity_answer << -1 << 10 << 10;
    }

    void flood_ends_the_wait()
    {
        QFETCH(UpdateStep::Id, step);
        QFETCH(QByteArray, flood);
        QFETCH(int, stop_after);
        QFETCH(int, quit_after);
        QFETCH(int, frames);
        FloodChannel channel;
        channel.flood = flood;
        channel.stop_after_frames = stop_after;
        channel.quit_after_frames = quit_after;
        StepExchange exchange(&channel);
        exchange.set_identity(identity);
        QByteArray answer;
        QVERIFY(!exchange.wait_once(UpdateStep::of(step), answer_time_ms, answer));
        QVERIFY2(!channel.ran_away, "the wait did not end");
        QCOMPARE(channel.frames, frames);
    }

    // The whole version step in a flood: each of its waits ends at its
    // deadline, and the step fails after its number of waits.
    void version_step_in_a_flood_fails_after_its_waits()
    {
        FloodChannel channel;
        channel.flood = identity_answer;
        StepExchange exchange(&channel);
        exchange.set_identity(identity);
        const UpdateStep &step = UpdateStep::of(UpdateStep::version);
        QByteArray answer;
        QVERIFY(!exchange.exchange(step, answer));
        QVERIFY(!channel.ran_away);
        QCOMPARE(channel.now, qint64(step.waits) * answer_time_ms);
    }

    void answer_in_a_flood_data()
    {
        QTest::addColumn<UpdateStep::Id>("step");
        QTest::addColumn<QByteArray>("flood");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("version block among identity answers")
            << UpdateStep::version << identity_answer << application_answer;
        QTest::newRow("boot loader's block among identity answers")
            << UpdateStep::version << identity_answer << info_answer(block("KWQ.BOOT.PX30"));
        QTest::newRow("identity among version blocks") << UpdateStep::identity << application_answer << identity_answer;
    }

    // The answer that fits the query is found in the flood and taken.
    void answer_in_a_flood()
    {
        QFETCH(UpdateStep::Id, step);
        QFETCH(QByteArray, flood);
        QFETCH(QByteArray, answer);
        FloodChannel channel;
        channel.flood = flood;
        channel.answers_after = {answer};
        channel.answer_after_frames = 50;
        StepExchange exchange(&channel);
        if (step != UpdateStep::identity)
            exchange.set_identity(identity);
        QByteArray taken;
        QVERIFY(exchange.wait_once(UpdateStep::of(step), answer_time_ms, taken));
        QCOMPARE(taken, answer);
        QCOMPARE(channel.frames, 50);
    }
};

QTEST_GUILESS_MAIN(TestStepExchange)
#include "tst_stepexchange.moc"
