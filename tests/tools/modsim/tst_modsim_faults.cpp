/*
 * Makes the simulated module misbehave and checks both what reaches the client and what the
 * simulator logs. Faults are set by options at start or by "set fault" lines on stdin, and cover
 * lost and damaged frames, noise, silence, cut or lying answers, slow lines, hang-ups, floods and
 * a busy module. To show that no answer comes, a test either sends a marker request behind the
 * first one and waits for the marker's answer, or waits a fixed time where the marker would go
 * unanswered too. Some tests read bodies, which still carry the check byte, and others read
 * payloads, which do not.
 */
#include "ModSim.h"
#include "SimLine.h"
#include "SimRequests.h"
#include "Wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace sim_requests;

// Each test starts its own simulator, so the counters behind "every nth" begin anew and no fault
// is left over from the test before.
class TestModSimFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drop_every_nth_request()
    {
        SimLine line({"--drop-every", "2"});
        QVERIFY(line.open());
        QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
        // The second and the fourth request are dropped; the markers after
        // them are the third and the fifth, and are answered.
        QCOMPARE(line.client->answers_to(hex("0002")), QByteArrayList());
        QCOMPARE(line.client->answers_to(hex("0002")), QByteArrayList());
        QCOMPARE(line.sim.log_lines("drop"), (QStringList{"drop 00 02", "drop 00 02"}));
        // A dropped request is logged as "drop" instead of "in". Of five requests, the first query
        // and the two markers give the three "in" lines.
        QCOMPARE(line.sim.log_lines("in 00 02").size(), 1);
        QCOMPARE(line.sim.log_lines("in").size(), 3);
    }

    void corrupt_every_nth_answer()
    {
        // The quick heartbeat mixes other frames in between the answers, so a counter that
        // included heartbeats would corrupt the wrong ones.
        SimLine line({"--corrupt-every", "2", "--heartbeat", "0.05"});
        QVERIFY(line.open());
        QList<bool> checks;
        for (int i = 0; i < 4; ++i) {
            line.client->send(hex("0000"));
            // Waits until answer number i + 1 is logged before sending the next request, so the
            // requests do not pile up.
            QVERIFY(line.sim.wait_for_log("out 01", 2000, i + 1));
        }
        // Heartbeats are no answers and are never corrupted; the answers alternate.
        QList<QByteArray> others;
        // wait_until() may call this several times. Each call takes the bodies that have arrived
        // so far, and the results add up in checks and others, which live outside the lambda.
        const auto four_answers = [&] {
            for (QByteArray body : line.client->take_bodies(0, 0)) {
                if (body.at(0) == char(0x01))
                    checks << frame_check(body);
                else
                    others << body;
            }
            return checks.size() >= 4;
        };
        QVERIFY(wait_until(four_answers, 3000));
        // A heartbeat is the single payload byte 09 and its check byte, also 09. A corrupted
        // heartbeat would differ from this.
        for (const QByteArray &body : others)
            QCOMPARE(body, hex("0909"));
        QCOMPARE(checks, (QList<bool>{true, false, true, false}));
        QCOMPARE(line.sim.log_lines("corrupt").size(), 2);
        // A corrupted answer is still logged as sent, with a "corrupt" line in addition: four
        // "out" lines for two "corrupt" lines.
        QCOMPARE(line.sim.log_lines("out 01").size(), 4);
    }

    void noise_between_frames()
    {
        SimLine line({"--noise"});
        QVERIFY(line.open());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
        QCOMPARE(line.sim.log_lines("noise").size(), 5);
        // 0x80 starts a frame. The noise therefore comes ahead of the first frame, and five 0x80
        // in five answers mean that the noise itself contains none.
        QVERIFY(!line.client->raw().startsWith(char(0x80)));
        QVERIFY(line.client->raw().count(char(0x80)) == 5);
    }

    void silent_module_sends_nothing()
    {
        SimLine line({"--silent", "--heartbeat", "0.05"});
        QVERIFY(line.open());
        // A silent module echoes no marker either: only a wait of several
        // heartbeat periods can show that nothing comes.
        QCOMPARE(line.client->ask(hex("0002"), 400), QByteArray());
        QVERIFY(line.client->raw().isEmpty());
        // The module still receives and logs the request; it just sends nothing, and logs nothing
        // as sent.
        QCOMPARE(line.sim.log_lines("in"), QStringList{"in 00 02"});
        QVERIFY(line.sim.log_lines("out").isEmpty());
    }

    void malformed_answers_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("start");  // the answer begins with these bytes
        QTest::addColumn<int>("size");
        QTest::newRow("identity cut to 8 bytes")
            << QStringList{"--truncate-answers", "8"} << hex("0002") << hex("0100000000000000") << 8;
        // The cut falls right behind 0E 04 01, so offset, count and sequence number are all
        // missing.
        QTest::newRow("status chunk cut")
            << QStringList{"--truncate-answers", "3"} << status_request(0, 60, 0) << hex("0E0401") << 3;
        // The count says 60 (3C), but the record ends after 44 bytes: 43 zeros and the 7E at
        // offset 283. The 16 bytes behind them are filler, so a client that goes by the count
        // alone reads past the end of the record.
        QTest::newRow("last chunk claims 60 bytes")
            << QStringList{"--chunk-count", "60", "--status", "raw:283=7E"} << status_request(240, 44, 4)
            << hex("0E0401F0003C04") + QByteArray(43, '\0') + hex("7E") + QByteArray(16, '\0') << 67;
        // 255 is more than the 60 data bytes that fit behind the 7-byte header. The answer keeps
        // its 67 bytes and the true data, here a run time of 1.
        QTest::newRow("chunk claims 255 bytes")
            << QStringList{"--chunk-count", "255", "--status", "run_time=1"} << status_request(0, 60, 0)
            << hex("0E04010000FF0001000000") << 67;
    }

    void malformed_answers()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, start);
        QFETCH(int, size);
        SimLine line(args);
        QVERIFY(line.open());
        const QByteArray answer = line.client->ask(request);
        QCOMPARE(answer.left(start.size()).toHex(), start.toHex());
        // The length is checked on its own, because left() above would also accept an answer that
        // goes on after the expected bytes.
        QCOMPARE(answer.size(), size);
    }

    void faults_change_while_running_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");  // start of the answer; empty: none
        QTest::newRow("silent on") << "silent=on" << true << hex("0002") << QByteArray();
        QTest::newRow("drop every request") << "drop-every=1" << true << hex("0002") << QByteArray();
        // An empty request means that the row tests only whether the setting is accepted.
        QTest::newRow("ack-fe on") << "ack-fe=on" << true << QByteArray() << QByteArray();
        // Two bytes are left of the application block: the code 01 and 41, the letter A that
        // begins its first text.
        QTest::newRow("answers cut") << "truncate-answers=2" << true << hex("0000") << hex("0141");
        QTest::newRow("parameter save fails") << "param-result=0x07" << true << parameter_command(0x88)
                                              << hex("0E0507");
        QTest::newRow("no-read on") << "no-read=on" << true << hex("0002") << QByteArray();
        // Switching off a fault that was not on is accepted as well.
        QTest::newRow("flood off") << "flood=off" << true << hex("0002") << hex("0100");
        QTest::newRow("flood not hex") << "flood=zz" << false << hex("0002") << hex("0100");
        QTest::newRow("unknown fault") << "frobnicate=1" << false << hex("0002") << hex("0100");
        QTest::newRow("bad value") << "drop-every=often" << false << hex("0002") << hex("0100");
        QTest::newRow("flag needs on or off") << "silent=maybe" << false << hex("0002") << hex("0100");
        // The rate can be given as an option at start but not changed while running.
        QTest::newRow("baud is fixed") << "baud=9600" << false << hex("0002") << hex("0100");
        // A claimed count of 0 is a fault of its own; off gives the true count back.
        QTest::newRow("chunk claims no bytes") << "chunk-count=0" << true << status_request(0, 16, 1)
                                               << hex("0E0401000000");
        QTest::newRow("chunk count off") << "chunk-count=off" << true << status_request(0, 16, 1)
                                         << hex("0E0401000010");
        QTest::newRow("end delay off") << "end-delay=off" << true << hex("0002") << hex("0100");
        QTest::newRow("time not a number") << "calibration-time=soon" << false << hex("0002") << hex("0100");
        QTest::newRow("byte out of range") << "refuse-byte=256" << false << hex("0002") << hex("0100");
    }

    void faults_change_while_running()
    {
        QFETCH(QString, setting);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        SimLine line({});
        QVERIFY(line.open());
        // Shows that the line works before the fault is set, so a missing answer later on comes
        // from the fault.
        QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
        // A refused setting logs no "note fault", so there is nothing to wait for. The model
        // change sent behind it does get logged, and once that line is there the fault line has
        // been dealt with, accepted or not.
        line.sim.control("set fault " + setting);
        line.sim.control("set model CHECKPOINT");  // control lines run in order
        QVERIFY(line.sim.wait_for_log("note model CHECKPOINT", 2000));
        QCOMPARE(line.sim.log_lines("note fault").size(), accepted ? 1 : 0);
        if (request.isEmpty())
            return;
        // The faults that leave a request unanswered (silent, dropping
        // everything, not reading) leave a marker unanswered too: those rows
        // wait a short time instead.
        const QByteArray got = line.client->ask(request, answer.isEmpty() ? 300 : 2000);
        QCOMPARE(got.left(answer.size()).toHex(), answer.toHex());
        // With an empty expectation the comparison above takes left(0) and always holds, so
        // silence has to be checked here.
        if (answer.isEmpty())
            QCOMPARE(got, QByteArray());
    }

    void fault_switched_off_again()
    {
        SimLine line({"--silent"});
        QVERIFY(line.open());
        QCOMPARE(line.client->ask(hex("0002"), 300), QByteArray());  // silent: no marker is echoed
        line.sim.control("set fault silent=off");
        // The request must not be sent before the module speaks again, or it would go unanswered
        // like the first one.
        QVERIFY(line.sim.wait_for_log("note fault silent=off", 2000));
        QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
    }

    void heartbeat_every_period()
    {
        SimLine line({"--heartbeat", "0.1"});
        QVERIFY(line.open());
        const QList<QByteArray> bodies = line.client->take_bodies(3, 3000);
        QVERIFY(bodies.size() >= 3);
        for (const QByteArray &body : bodies)
            QCOMPARE(body, hex("0909"));
        QVERIFY(line.sim.log_lines("out 09").size() >= 3);
    }

    void bad_frames_are_logged_and_not_answered()
    {
        SimLine line({});
        QVERIFY(line.open());
        // write() puts the bytes on the line as they are, whereas send() would add correct
        // framing. 80 starts the frame, 00 02 is the payload, 03 the check byte and 81 the end.
        line.client->write(hex("8000020381"));  // check byte 03 instead of 02
        QVERIFY(line.sim.wait_for_log("bad", 2000));
        QCOMPARE(line.sim.log_lines("bad"), QStringList{"bad 00 02 03"});
        // The marker that follows is answered, so a bad frame does not spoil the next one.
        QCOMPARE(line.client->answers_before_marker(), QByteArrayList());
        // Escaped bytes are logged unescaped.
        QCOMPARE(line.client->ask(hex("0C801B81")), QByteArray());
        QVERIFY(line.sim.wait_for_log("in 0C 80 1B 81", 2000));
    }

    void baud_rate_paces_both_directions()
    {
        // 2400 baud: 240 bytes a second. The request frame has 5 bytes, the
        // answer frame 67 payload bytes plus framing: together well over 280 ms.
        SimLine line({"--baud", "2400"});
        QVERIFY(line.open());
        QElapsedTimer clock;
        clock.start();
        line.client->send(hex("0000"));
        QVERIFY(line.sim.wait_for_log("in 00 00", 2000));
        const qint64 received = clock.elapsed();
        // Five bytes take 20.8 ms at this rate; the limit of 18 leaves some room for the timing.
        QVERIFY2(received >= 18, qPrintable(QString::number(received)));  // 5 bytes at 4.17 ms
        QCOMPARE(line.client->take_payload(3000).size(), 65);
        // The answer frame has at least 68 bytes: 65 of payload, start, check byte and end. With
        // the 5 of the request that is 73 bytes, or about 304 ms at 4.17 ms each.
        QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    }

    void hang_up_gives_the_client_a_port_error_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("control");
        QTest::newRow("after a time") << QStringList{"--hangup-after", "2"} << QString();
        QTest::newRow("on stdin") << QStringList() << "hangup";
    }

    void hang_up_gives_the_client_a_port_error()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, control);
        SimLine line(args);
        QVERIFY(line.open());
        QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
        if (!control.isEmpty())
            line.sim.control(control);
        WAIT_VERIFY(!line.client->errors().isEmpty(), 8000);
        // A pseudo-terminal whose master closes reads as end of file: Qt calls it ReadError.
        const QSerialPort::SerialPortError error = line.client->errors().first();
        QVERIFY2(error == QSerialPort::ReadError || error == QSerialPort::ResourceError, qPrintable(QString::number(error)));
        QVERIFY(line.sim.wait_for_exit(3000));
        // A hang-up is an orderly end for the simulator, so the exit code is 0.
        QCOMPARE(line.sim.process().exitCode(), 0);
        QVERIFY(!line.sim.log_lines("hangup").isEmpty());
    }

    // The flood repeats its payload as long as the client reads.
    void flood_repeats_its_payload()
    {
        SimLine line({"--flood", "0B00112233445566778899AABBCCDDEEFF"});
        QVERIFY(line.open());
        const QList<QByteArray> bodies = line.client->take_bodies(500, 10000);
        QVERIFY(bodies.size() >= 500);
        // More than 500 bodies may have been taken. The loop variable is a copy because
        // frame_check() changes its argument: it takes off the check byte, so the body can then be
        // compared with the bare flood payload.
        for (QByteArray body : bodies.mid(0, 500)) {
            QVERIFY(frame_check(body));
            QCOMPARE(body.toHex(), QByteArray("0b00112233445566778899aabbccddeeff"));
        }
    }

    // A request of the busy step is answered after the busy time, together
    // with every request that came meanwhile, in their order.
    void busy_step_answers_in_a_burst()
    {
        SimLine line({"--busy-step", "5", "--busy-time", "0.5"});
        QVERIFY(line.open());
        line.client->send(hex("0405") + QByteArray(68, '\0'));
        line.client->send(hex("0002"));
        // 300 ms lie well within the busy time of 500 ms, so not even the identity query may have
        // been answered yet.
        QCOMPARE(line.client->take_bodies(1, 300).size(), 0);
        QList<QByteArray> bodies = line.client->take_bodies(2, 5000);
        // The count includes the request that began the busy time.
        QVERIFY(line.sim.wait_for_log("note busy for 2 requests", 2000));
        QCOMPARE(bodies.size(), 2);
        // By reference, because the check byte has to be gone from the list itself: right(12)
        // below would otherwise be off by one byte.
        for (QByteArray &body : bodies)
            QVERIFY(frame_check(body));
        QCOMPARE(bodies.at(0).left(2).toHex(), QByteArray("0505"));  // the reboot's answer comes first
        QCOMPARE(bodies.at(1).right(12), default_identity);
    }
};

QTEST_GUILESS_MAIN(TestModSimFaults)
#include "tst_modsim_faults.moc"
