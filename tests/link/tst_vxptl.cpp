#include "EngineRecorder.h"
#include "TestImage.h"
#include "Wait.h"

#include "firmware/FirmwareSnapshot.h"
#include "link/FrameCodec.h"
#include "link/VxPtl.h"

#include <QSemaphore>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Start byte 80, payload 00 02, checksum 02, end byte 81, as the recorder writes an outgoing
// frame.
const QString identity_query_frame = "frame 80 00 02 02 81";

// Code 01 and 64 data bytes with the identity at their end: the 12-byte default follows 52 zeros,
// 65 bytes in all. The identity must not be longer than 64 bytes.
QByteArray identity_answer(const QByteArray &identity = QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5"))
{
    return QByteArray(1, char(0x01)) + QByteArray(64 - identity.size(), '\0') + identity;
}

// QByteArray::fromHex() skips characters that are not hex digits, so a typing slip gives a shorter
// payload and no error.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

void start_job(VxPtl &engine)
{
    engine.start_update_job(
        std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::from_bytes(test_image::make(2000))), {});
}

// An engine whose thread runs; by default the start-up query is answered
// so the worker sits in its dispatch loop. Stops and joins the thread at
// the end of the test.
struct RunningEngine
{
    explicit RunningEngine(bool answer_startup = true, int answer_timeout_ms = 50)
    {
        // Set before the thread starts, so that it already holds for the first query.
        engine->set_answer_timeout_ms(answer_timeout_ms);
        engine->start();
        if (answer_startup)
            pass_startup();
    }

    ~RunningEngine()
    {
        // The worker may still use the recorder and the semaphores, so it is ended here, before
        // any member is destroyed.
        engine->msg_proc_quit();
        engine->wait(5000);
    }

    void pass_startup()
    {
        // The answer counts only after the query: an engine that has not started yet drops what it
        // receives.
        WAIT_VERIFY(recorder.lines.contains(identity_query_frame), 5000);
        receive_payload(identity_answer());
        WAIT_VERIFY(recorder.lines.contains("finished"), 5000);
        // Emptied so that a case can compare the whole record with its own expected lines.
        recorder.lines.clear();
    }

    void receive_payload(const QByteArray &payload) { engine->msg_receive(frame_encode(payload)); }

    // Sends a frame every test knows the answer to, and waits until it has
    // been dispatched: everything received before it has been handled too.
    void sync()
    {
        receive_payload(hex("0EFFFF"));
        WAIT_VERIFY(recorder.lines.contains(sync_line()), 5000);
        // Taken out again so that cases see only their own lines. A case that sends 0E FF FF
        // itself would lose that line too.
        recorder.lines.removeAll(sync_line());
    }

    // The data of a 0x0E frame is padded to 66 bytes: FF FF and 64 zeros.
    static QString sync_line() { return "com FF FF" + QString(" 00").repeated(64); }

    // Holds the worker inside the dispatch of a 0x07 frame, so that frames
    // pile up in the queue behind it until release_worker().
    bool hold_worker()
    {
        // The direct connection runs the lambda in the worker's own thread, which is what blocks
        // it. An automatic one would queue it to the thread the engine object lives in and leave
        // the worker free.
        QObject::connect(engine.get(), &VxPtl::show_test_result, engine.get(),
                         [this] {
                             held.release();
                             released.acquire();
                         },
                         Qt::DirectConnection);
        receive_payload(hex("07"));
        // Returns once the worker is inside the lambda, so the 0x07 frame has left the queue and
        // does not count among those sent next. False means it did not get there within 5 s.
        return held.tryAcquire(1, 5000);
    }
    // Each call frees one hold. The connection stays, so a further 0x07 frame would block the
    // worker again.
    void release_worker() { released.release(); }

    // Declared first and so destroyed last: the recorder is built from this engine and must not
    // outlive it.
    std::unique_ptr<VxPtl> engine = std::make_unique<VxPtl>();
    QSemaphore held;
    QSemaphore released;
    EngineRecorder recorder{engine.get()};
};

QString zeros(int count)
{
    return QString(" 00").repeated(count);
}

}  // namespace

class TestVxPtl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each received payload and the signal lines it gives, in order.
    void dispatch_data()
    {
        // Each code has a fixed data length, to which the data is cut or padded with zeros: 64
        // bytes for info, 7 for the test result, 16 for the input notice and 66 for the common
        // answer. So 0B AA gives AA and 15 zeros.
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("expected");

        QByteArray info = hex("01") + QByteArray(70, char(0x11));
        QTest::newRow("info keeps 64 bytes") << info << QStringList{"info" + QString(" 11").repeated(64)};
        QTest::newRow("info padded") << hex("010203") << QStringList{"info 02 03" + zeros(62)};
        QTest::newRow("test result") << hex("07010203040506070809")
                                     << QStringList{"test 01 02 03 04 05 06 07"};
        QTest::newRow("input notice padded") << hex("0BAA") << QStringList{"input AA" + zeros(15)};
        QTest::newRow("common answer") << hex("0E0102") << QStringList{"com 01 02" + zeros(64)};
        QTest::newRow("code only") << hex("0E") << QStringList{"com" + zeros(66)};
        QTest::newRow("heartbeat answered") << hex("09") << QStringList{"frame 80 0A AA 20 81"};
        QTest::newRow("unknown code ignored") << hex("4201") << QStringList{};
        // 0D is the code send_common_data() puts before its own requests; coming in, it has no
        // meaning.
        QTest::newRow("own request code ignored") << hex("0D0300") << QStringList{};
        QTest::newRow("empty payload ignored") << QByteArray() << QStringList{};
    }

    void dispatch()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, expected);
        RunningEngine run;
        run.receive_payload(payload);
        // For the ignored payloads there is no line to wait for; only the sync frame shows that
        // they have been handled.
        run.sync();
        QCOMPARE(run.recorder.lines, expected);
    }

    // With unasked answers dropped, each request lets one answer of its
    // kind through; a flood beyond that never becomes a signal. Without,
    // every answer does (the command line keeps its own bounded buffer).
    void unasked_answers_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("expected");
        QTest::newRow("kept without the limit") << false << 0 << 50;
        QTest::newRow("none asked") << true << 0 << 0;
        QTest::newRow("two asked") << true << 2 << 2;
        // Of 40 requests only max_answers_due count, so of the 50 answers of each kind that many
        // pass. The row needs a limit below 40.
        QTest::newRow("asked more than the limit") << true << 40 << VxPtl::max_answers_due;
    }

    void unasked_answers()
    {
        QFETCH(bool, dropped);
        QFETCH(int, requests);
        QFETCH(int, expected);
        RunningEngine run;
        if (dropped)
            run.engine->drop_unasked_answers();
        // Both kinds are asked for equally, as the expected number applies to the 0x0E and the
        // 0x01 answers separately.
        for (int i = 0; i < requests; ++i) {
            run.engine->send_common_data(hex("0300"));
            run.engine->send_query_info_data(hex("01"));
        }
        for (int i = 0; i < 50; ++i) {
            run.receive_payload(hex("0E0102"));
            run.receive_payload(hex("0103"));
        }
        // A heartbeat after them: its answer shows every frame before it
        // has been dispatched.
        run.receive_payload(hex("09"));
        // sync() would not do here: its own 0x0E frame is an unasked answer and could be dropped.
        WAIT_VERIFY(run.recorder.lines.contains("frame 80 0A AA 20 81"), 5000);
        QCOMPARE(run.recorder.count("com 01 02" + zeros(64)), expected);
        QCOMPARE(run.recorder.count("info 03" + zeros(63)), expected);
    }

    // d3 (floor format), d4 (direction), d5..d7 (floor), d8 (functions).
    void display_state_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QString>("floor");
        QTest::addColumn<QStringList>("funcs");

        const QStringList no_func = {"func 0 0", "func 1 0", "func 2 0", "func 3 0",
                                     "func 4 0", "func 5 0", "func 6 0", "func 7 0"};
        // Format 02 reads d5, d6 and d7 as hundreds, tens and units: 01 00 05 gives 105, and 00 00
        // 07 gives 7.
        QTest::newRow("number 105") << hex("FFFFFF02000100050000") << "arrow 0 0" << "floor 105" << no_func;
        QTest::newRow("number 123") << hex("000000020001020300") << "arrow 0 0" << "floor 123" << no_func;
        QTest::newRow("number without leading zeros") << hex("000000020000000700") << "arrow 0 0" << "floor 7"
                                                      << no_func;
        // Format 00 reads d5 to d7 as Latin-1 text up to the first zero: 42 31 00 gives B1, while
        // 00 41 00 is empty although a letter follows.
        QTest::newRow("text B1") << hex("000000000042310000") << "arrow 0 0" << "floor B1" << no_func;
        QTest::newRow("text ends at zero") << hex("000000000000410000") << "arrow 0 0" << "floor " << no_func;
        QTest::newRow("text high latin1") << hex("0000000000C4000000") << "arrow 0 0" << QString("floor ") + QChar(0xC4)
                                          << no_func;
        // In d4, 08 means up, 04 means down and the low two bits are the status: 09 is up with 1,
        // 06 is down with 2. Without a direction bit the status is dropped, so 03 gives 0 0; 0F
        // has both bits and counts as up with 3.
        QTest::newRow("up 1") << hex("000000000900000000") << "arrow 1 1" << "floor " << no_func;
        QTest::newRow("down 2") << hex("000000000600000000") << "arrow 0 2" << "floor " << no_func;
        QTest::newRow("status without direction") << hex("000000000300000000") << "arrow 0 0" << "floor " << no_func;
        QTest::newRow("up wins over down") << hex("000000000F00000000") << "arrow 1 3" << "floor " << no_func;
        // Bits of d8 are reported from 0 upwards until the first one set: 04 gives three lines and
        // ends, 81 stops at bit 0 and never mentions bit 7. Only a zero byte gives all eight
        // lines.
        QTest::newRow("func bit 2") << hex("000000000000000004") << "arrow 0 0" << "floor "
                                    << QStringList{"func 0 0", "func 1 0", "func 2 1"};
        QTest::newRow("func stops at lowest bit") << hex("000000000000000081") << "arrow 0 0" << "floor "
                                                  << QStringList{"func 0 1"};
        QTest::newRow("short frame padded") << hex("0000") << "arrow 0 0" << "floor " << no_func;
    }

    void display_state()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, arrow);
        QFETCH(QString, floor);
        QFETCH(QStringList, funcs);
        RunningEngine run;
        run.receive_payload(hex("08") + data);
        run.sync();
        QCOMPARE(run.recorder.lines, QStringList{arrow} << floor << funcs);
    }

    void bad_checksum_frame_is_dropped()
    {
        RunningEngine run;
        QByteArray bad = frame_encode(hex("0E0102"));
        // The last byte but one is the checksum, here 0E ^ 01 ^ 02 = 0D, which becomes 0C. The
        // good frame follows in the same chunk, so the decoder must find its way back within one
        // call.
        bad[bad.size() - 2] = char(bad.at(bad.size() - 2) ^ 0x01);
        run.engine->msg_receive(bad + frame_encode(hex("0E0304")));
        run.sync();
        QCOMPARE(run.recorder.lines, QStringList{"com 03 04" + zeros(64)});
    }

    void frames_split_across_chunks_and_noise_between()
    {
        RunningEngine run;
        // 1B and 80 inside the payload are escaped as 1B 00 and 1B E7, so feeding single bytes
        // also splits the escape pairs. The stray 81 between the frames is an end byte without a
        // start.
        const QByteArray stream = hex("5555") + frame_encode(hex("0E1B80")) + hex("81AA") + frame_encode(hex("09"));
        for (char byte : stream)
            run.engine->msg_receive(QByteArray(1, byte));
        run.sync();
        QCOMPARE(run.recorder.lines, (QStringList{"com 1B 80" + zeros(64), "frame 80 0A AA 20 81"}));
    }

    void bytes_before_start_are_lost()
    {
        // A bare engine, because RunningEngine would have started the thread already.
        VxPtl engine;
        EngineRecorder recorder(&engine);
        engine.set_answer_timeout_ms(50);
        engine.msg_receive(frame_encode(identity_answer()));
        engine.msg_receive(frame_encode(hex("0E01")));
        QCOMPARE(engine.queued_frames(), 0);
        engine.start();
        // The query is asked again once its answer time has passed: the
        // answers sent before the start were not taken for it.
        WAIT_VERIFY(recorder.count(identity_query_frame) >= 2, 5000);
        QVERIFY(!recorder.lines.contains("finished"));
        engine.msg_receive(frame_encode(identity_answer()));
        WAIT_VERIFY(recorder.lines.contains("finished"), 5000);
        QVERIFY(recorder.starting_with("com").isEmpty());
        engine.msg_proc_quit();
        QVERIFY(engine.wait(5000));
    }

    void startup_query_gives_up_after_ten_waits()
    {
        RunningEngine run(false);
        WAIT_VERIFY(run.recorder.lines.contains("error 1"), 5000);
        // The first query and ten repeats. The error line is recorded after them, so the count is
        // final here.
        QCOMPARE(run.recorder.count(identity_query_frame), 11);
        QVERIFY(!run.recorder.lines.contains("finished"));
        // The loop still runs and dispatches.
        run.sync();
    }

    void startup_query_skips_short_identity()
    {
        // Only the short answer may bring the second query, no timeout.
        RunningEngine run(false, 60000);
        WAIT_VERIFY(run.recorder.lines.contains(identity_query_frame), 5000);
        // Eleven data bytes instead of 64: too short to hold an identity, so the engine asks again
        // at once.
        run.receive_payload(hex("01") + hex("0102030405060708090A0B"));
        WAIT_COMPARE(run.recorder.count(identity_query_frame), 2, 5000);
        run.receive_payload(identity_answer(hex("A0A1A2A3A4A5A6A7A8A9AAAB")));
        WAIT_VERIFY(run.recorder.lines.contains("finished"), 5000);
        QVERIFY(run.recorder.lines.contains("mac A0-A1-A2-A3-A4-A5-A6-A7-A8-A9-AA-AB"));
        // A single line, so the short answer was not reported as an identity.
        QCOMPARE(run.recorder.starting_with("mac").size(), 1);
    }

    void quit_while_waiting_ends_thread_once()
    {
        RunningEngine run;  // past the start-up query: its loop waits for frames
        run.engine->msg_proc_quit();
        QVERIFY(run.engine->wait(5000));
        WAIT_COMPARE(run.recorder.count("quit"), 1, default_wait_ms);
        // The thread has ended: whatever it sent is posted by now.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(run.recorder.count("quit"), 1);
    }

    void quit_before_worker_starts_is_kept()
    {
        auto engine = std::make_unique<VxPtl>();
        EngineRecorder recorder(engine.get());
        engine->msg_proc_quit();
        engine->start();
        QVERIFY(engine->wait(5000));
        // Nothing but quit: the worker ended without sending even its first query.
        WAIT_COMPARE(recorder.lines, QStringList{"quit"}, default_wait_ms);
    }

    // A quit ends the update job's wait for an answer at once, not after
    // its answer time, and the job's outcome still comes.
    void quit_ends_a_job_wait_at_once()
    {
        RunningEngine run;
        run.engine->set_answer_timeout_ms(60000);
        std::optional<UpdateOutcome> outcome;
        QObject::connect(run.engine.get(), &VxPtl::update_outcome, this,
                         [&outcome](const UpdateOutcome &ended) { outcome = ended; });
        start_job(*run.engine);
        WAIT_VERIFY(run.recorder.lines.contains(identity_query_frame), 5000);
        QElapsedTimer timer;
        timer.start();
        run.engine->msg_proc_quit();
        QVERIFY(run.engine->wait(5000));
        QVERIFY(timer.elapsed() < 5000);
        WAIT_VERIFY(outcome.has_value(), 5000);
        QCOMPARE(outcome->code, int(UpdateOutcome::port_failed));
        QCOMPARE(outcome->state, UpdateOutcome::ModuleState::earlier_application);
    }

    void destroying_running_engine_stops_thread()
    {
        auto engine = std::make_unique<VxPtl>();
        engine->set_answer_timeout_ms(60000);
        engine->start();
        // Until the thread runs, destroying the engine would put nothing to the test.
        WAIT_VERIFY(engine->is_running(), 5000);
        // The first query may still have nearly 60 s to wait; the destructor has to break that off
        // and join, since destroying a running QThread aborts the program.
        engine.reset();
    }

    // An update job reaches the waiting loop without any frame, and the
    // frames queued before it never reach the job.
    void update_job_discards_queued_frames()
    {
        RunningEngine run;
        QVERIFY(run.hold_worker());
        run.receive_payload(identity_answer(hex("EEEEEEEEEEEEEEEEEEEEEEEE")));
        run.receive_payload(hex("0E01"));
        QCOMPARE(run.engine->queued_frames(), 2);
        start_job(*run.engine);
        run.release_worker();

        WAIT_VERIFY(run.recorder.lines.contains(identity_query_frame), 5000);
        run.receive_payload(identity_answer(hex("0102030405060708090A0B0C")));
        WAIT_VERIFY(!run.recorder.starting_with("mac").isEmpty(), 5000);
        QCOMPARE(run.recorder.starting_with("mac"), QStringList{"mac 01-02-03-04-05-06-07-08-09-0A-0B-0C"});
        QVERIFY(run.recorder.starting_with("com").isEmpty());
    }

    void update_job_while_idle_starts_at_once()
    {
        RunningEngine run;  // past the start-up query: its loop waits for frames
        run.engine->set_answer_timeout_ms(60000);
        start_job(*run.engine);
        WAIT_VERIFY(run.recorder.lines.contains(identity_query_frame), 5000);
    }

    void receive_queue_is_bounded()
    {
        RunningEngine run;
        QVERIFY(run.hold_worker());
        QByteArray flood;
        // Code 42 is ignored on dispatch, so the flood fills the queue without leaving lines in
        // the record.
        for (int i = 0; i < VxPtl::max_queued_frames + 100; ++i)
            flood.append(frame_encode(hex("4200")));
        run.engine->msg_receive(flood);
        // Exact only because the worker is held: the 100 frames beyond the cap are gone and none
        // has been taken out yet.
        QCOMPARE(run.engine->queued_frames(), VxPtl::max_queued_frames);
        run.release_worker();
        WAIT_COMPARE(run.engine->queued_frames(), 0, 5000);
        run.sync();
    }

    void send_slots_prefix_their_code()
    {
        // Never started: the frames are emitted during the calls themselves, in the caller's
        // thread, so nothing has to be waited for.
        VxPtl engine;
        QList<QByteArray> frames;
        connect(&engine, &VxPtl::msg_frame_push, this, [&frames](const QByteArray &f) { frames.append(f); });
        engine.send_output_notice(hex("81"));
        engine.send_common_data(hex("1B80"));
        engine.send_test_data(hex("01"));
        engine.send_query_info_data(hex("00"));
        engine.msg_push(hex("0002"));
        // The checksum is the XOR of the unescaped payload with its top bit cleared: 0C ^ 81 = 8D
        // gives 0D. Inside the frame 81 is written 1B E8, 80 is 1B E7 and 1B is 1B 00. msg_push()
        // adds no code of its own.
        QCOMPARE(frames, (QList<QByteArray>{hex("800C1BE80D81"), hex("800D1B001BE71681"), hex("8006010781"),
                                            hex("8000000081"), hex("8000020281")}));
    }
};

QTEST_GUILESS_MAIN(TestVxPtl)
#include "tst_vxptl.moc"
