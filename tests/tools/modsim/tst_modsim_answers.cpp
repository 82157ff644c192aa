/*
 * Checks the simulated module's answers byte by byte: versions, identity, model name, the 284-byte
 * status record, parameter commands and the timed calibration. Each test opens its own SimLine,
 * which pairs a running simulator with a client on its serial device, so settings do not carry
 * over from one test to the next. Options go in when the simulator starts; later changes go
 * through sim.control(), and the tests wait for the matching log line before they send the next
 * request. Client answers are compared as payloads, without framing.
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

// QtTest runs the private slots as tests in the order of declaration. A slot whose name ends in
// _data runs first and fills the table for the slot of the same name, which then runs once for
// each row.
class TestModSimAnswers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void info_queries_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("data");  // the 64 bytes after code 0x01

        // The identity sits at the end of the data: 52 zero bytes and 12 identity bytes make up
        // the 64.
        QTest::newRow("identity, default") << QStringList() << hex("0002") << QByteArray(52, '\0') + default_identity;
        QTest::newRow("identity, given")
            << QStringList{"--identity", "112233445566778899AABBCC"} << hex("0002")
            << QByteArray(52, '\0') + hex("112233445566778899AABBCC");
        QTest::newRow("application block, default")
            << QStringList() << hex("0000") << block({"APP.PX30", "V1.0.0", "2026-01-01", "HW1.0", "QH-PX30"});
        QTest::newRow("application block, given")
            << QStringList{"--app-version", "A,V2.3.4,C,D,QH-X"} << hex("0000")
            << block({"A", "V2.3.4", "C", "D", "QH-X"});
        // The second text has 9 bytes of room. Nine characters fill it to the end, so no zero
        // separates it from the text that follows; a tenth character is refused at start.
        QTest::newRow("application block, field filled without zero")
            << QStringList{"--app-version", "A,123456789,C,D,QH"} << hex("0000")
            << block({"A", "123456789", "C", "D", "QH"});
        QTest::newRow("boot block, default")
            << QStringList() << hex("0001")
            << block({"KWQ.BOOT.PX30", "V0.9.0", "2025-06-01", "HW1.0", "BL-PX30"});
        // The option may stop before the fifth text. The expected block is built from the two
        // given texts alone.
        QTest::newRow("boot block, given")
            << QStringList{"--boot-version", "KWQ.BOOT.X,B1"} << hex("0001") << block({"KWQ.BOOT.X", "B1"});
    }

    void info_queries()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, data);
        SimLine line(args);
        QVERIFY(line.open());
        QVERIFY(line.sim.device().startsWith("/dev/"));
        QCOMPARE(line.client->ask(request), QByteArray(1, 0x01) + data);
        // The log reaches the test apart from the serial answer, so having the answer does not
        // mean the log line is there yet.
        QVERIFY(line.sim.wait_for_log("out 01", 1000));
        // Comparing with a one-line list also shows that nothing but this request had been logged
        // as received.
        QCOMPARE(line.sim.log_lines("in"), QStringList{"in " + request.toHex(' ').toUpper()});
    }

    void unknown_requests_get_no_answer_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("query 03") << hex("0003");
        // With no second byte to choose the query, this must not be taken for 00 00, which asks
        // for the application block.
        QTest::newRow("bare query code") << hex("00");
        QTest::newRow("heartbeat answer") << hex("0AAA");
        QTest::newRow("output notice") << hex("0C0102");
        QTest::newRow("unknown code") << hex("3301");
        QTest::newRow("unknown application request") << hex("0D7700");
        QTest::newRow("update step 9") << plain_step(9);
    }

    void unknown_requests_get_no_answer()
    {
        QFETCH(QByteArray, request);
        SimLine line({});
        QVERIFY(line.open());
        // An empty array means that no answer came within the 300 ms.
        QCOMPARE(line.client->ask(request, 300), QByteArray());
        // The line still works afterwards.
        QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
    }

    void test_data_is_echoed_as_test_result()
    {
        SimLine line({});
        QVERIFY(line.open());
        // The three bytes come back behind the result code 0x07, filled up with zeros to 8 bytes:
        // 06 01 02 03 gives 07 01 02 03 00 00 00 00.
        QCOMPARE(line.client->ask(hex("06010203")), hex("0701020300000000"));
    }

    void identification_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QByteArray>("model");
        QTest::newRow("default adapter") << QStringList() << QString() << QByteArray("PX30-RTU-MT");
        QTest::newRow("io module") << QStringList{"--model", "PX30-8TC"} << QString() << QByteArray("PX30-8TC");
        QTest::newRow("changed on stdin") << QStringList() << "set model PX30-8AI-I-16" << QByteArray("PX30-8AI-I-16");
        // The longest name leaves no zero behind it, so a reader cannot count on a terminator.
        QTest::newRow("64-byte name fills the answer")
            << QStringList{"--model", QString(64, 'M')} << QString() << QByteArray(64, 'M');
    }

    void identification()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, control);
        QFETCH(QByteArray, model);
        SimLine line(args);
        QVERIFY(line.open());
        if (!control.isEmpty()) {
            line.sim.control(control);
            // The control line and the request travel on different channels. Without this wait the
            // request could overtake the change and be answered with the old name.
            QVERIFY(line.sim.wait_for_log("note model", 2000));
        }
        const QByteArray answer = line.client->ask(hex("0D030000"));
        // 3 bytes of header and a 64-byte name field, whatever the length of the name.
        QCOMPARE(answer.size(), 67);
        QCOMPARE(answer.at(0), char(0x0E));
        QCOMPARE(answer.mid(3).left(model.size()), model);
        // Everything after the name must be zero. The 11 characters of PX30-RTU-MT leave 67 - 3 -
        // 11 = 53 zeros; a 64-byte name leaves none, and 0 equals 0.
        QVERIFY(answer.mid(3 + model.size()).count('\0') == answer.size() - 3 - model.size());
    }

    void status_record_in_chunks()
    {
        SimLine line({});
        QVERIFY(line.open());
        QList<int> sizes;
        const QByteArray record = download_record(*line.client, &sizes);
        // Four full chunks cover 240 bytes and the last one brings the remaining 44, 284 in all.
        QCOMPARE(sizes, (QList<int>{60, 60, 60, 60, 44}));
        QCOMPARE(record.size(), 284);
    }

    void status_chunk_answer_layout()
    {
        SimLine line({});
        QVERIFY(line.open());
        const QByteArray answer = line.client->ask(status_request(240, 60, 4));
        QCOMPARE(answer.size(), 67);
        // The header is 0E 04 01, the offset with its low byte first (240 is F0 00), the count (44
        // is 2C) and the sequence number of the request.
        QCOMPARE(answer.left(7), hex("0E0401F0002C04"));  // 44 bytes left from offset 240, sequence 4
        // 60 bytes were asked for but only 44 exist. The other 16 stay zero, and the answer keeps
        // its 67 bytes.
        QCOMPARE(answer.mid(7 + 44), QByteArray(16, '\0'));
        // Past the end of the record: no data, byte 1 zero.
        QCOMPARE(line.client->ask(status_request(284, 60, 5)).left(7), hex("0E04001C010005"));
    }

    void status_fields_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        // Numbers are stored low byte first: 90061 is 0x00015FCD and becomes CD 5F 01 00. MAC and
        // IP addresses below keep the order in which they are written.
        QTest::newRow("run_time") << "run_time=90061" << 0 << hex("CD5F0100");
        QTest::newRow("port") << "port=502" << 46 << hex("F601");
        QTest::newRow("keep_time") << "keep_time=3000" << 48 << hex("B80B");
        QTest::newRow("mac") << "mac=00-1A-2B-3C-4D-5E" << 54 << hex("001A2B3C4D5E");
        QTest::newRow("mac with colons") << "mac=aa:bb:cc:dd:ee:ff" << 54 << hex("AABBCCDDEEFF");
        QTest::newRow("ip") << "ip=192.168.2.100" << 60 << hex("C0A80264");
        QTest::newRow("mask") << "mask=255.255.255.0" << 64 << hex("FFFFFF00");
        QTest::newRow("gateway") << "gateway=10.0.0.1" << 68 << hex("0A000001");
        QTest::newRow("di_base") << "di_base=1" << 72 << hex("0100");
        QTest::newRow("do_base") << "do_base=256" << 74 << hex("0001");
        QTest::newRow("ai_base") << "ai_base=0x1234" << 76 << hex("3412");
        QTest::newRow("ao_base") << "ao_base=65535" << 78 << hex("FFFF");
        QTest::newRow("slots") << "slots=3" << 80 << hex("0300");
        QTest::newRow("online") << "online=2" << 82 << hex("0200");
        QTest::newRow("offline_mask") << "offline_mask=0x11" << 84 << hex("11000000");
        // The top bit is set, so the value has to be read as an unsigned 32-bit number.
        QTest::newRow("error_mask") << "error_mask=0x80000001" << 88 << hex("01000080");
        QTest::newRow("raw bytes") << "raw:200=A1B2" << 200 << hex("A1B2");
        // 283 is the last offset of the 284-byte record.
        QTest::newRow("raw last byte") << "raw:283=7E" << 283 << hex("7E");
    }

    void status_fields()
    {
        QFETCH(QString, setting);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        {
            // The same setting is tried as a start option and then, in a new simulator, as a
            // control line. The inner scope ends the first simulator before the second starts.
            SimLine line({"--status", setting});
            QVERIFY(line.open());
            QCOMPARE(download_record(*line.client).mid(offset, bytes.size()), bytes);
        }
        {
            SimLine line({});
            QVERIFY(line.open());
            line.sim.control("set status " + setting);
            QVERIFY(line.sim.wait_for_log("note status", 2000));
            QCOMPARE(download_record(*line.client).mid(offset, bytes.size()), bytes);
        }
    }

    void parameter_commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<quint8>("result");
        QTest::addColumn<QStringList>("expected");  // "offset:hex" of the record after the command

        // The command lists its 22 bytes in another order than the record: they belong at offsets
        // 60, 72, 64, 74, 68, 76, 48 and 78. The expected list of the first row follows this
        // order.
        const QByteArray save_values = hex("C0A80264 0000 FFFFFF00 6400 C0A80201 C800 B80B 2C01");
        // do_base is already 100 (64 00) by default, the very value the command saves. Starting
        // from 7 makes sure the save is what put it there.
        QTest::newRow("save")
            << QStringList{"--status", "keep_time=1", "--status", "do_base=7"} << parameter_command(0xAA, save_values)
            << quint8(0xBB)
            << QStringList{"60:C0A80264", "72:0000", "64:FFFFFF00", "74:6400", "68:C0A80201", "76:C800",
                           "48:B80B", "78:2C01"};
        // A refused save returns the given result and leaves the record alone: keep_time is still
        // 1, and the address and do_base still have their defaults.
        QTest::newRow("save refused by the module")
            << QStringList{"--param-result", "0x01", "--status", "keep_time=1"}
            << parameter_command(0xAA, save_values) << quint8(0x01)
            << QStringList{"60:C0A80164", "48:0100", "74:6400"};
        // The run time starts at 90061, as the next row shows, so four zero bytes are a real
        // change.
        QTest::newRow("restart clears the run time")
            << QStringList() << parameter_command(0x88) << quint8(0xBB) << QStringList{"0:00000000", "60:C0A80164"};
        QTest::newRow("unknown command")
            << QStringList() << parameter_command(0x12) << quint8(0x00) << QStringList{"0:CD5F0100", "60:C0A80164"};
    }

    void parameter_commands()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, command);
        QFETCH(quint8, result);
        QFETCH(QStringList, expected);
        SimLine line(args);
        QVERIFY(line.open());
        const QByteArray answer = line.client->ask(command);
        QCOMPARE(answer.size(), 67);
        QCOMPARE(answer.left(3), QByteArray(hex("0E05")) + char(result));
        QCOMPARE(answer.mid(3), QByteArray(64, '\0'));
        const QByteArray record = download_record(*line.client);
        // An entry such as "74:6400" means that the bytes 64 00 are expected from decimal offset
        // 74 on.
        for (const QString &entry : expected) {
            const int offset = entry.section(':', 0, 0).toInt();
            const QByteArray bytes = QByteArray::fromHex(entry.section(':', 1).toLatin1());
            QCOMPARE(record.mid(offset, bytes.size()).toHex(), bytes.toHex());
        }
    }

    void factory_restore_puts_back_the_start_parameters()
    {
        SimLine line({"--status", "ip=10.1.2.3", "--status", "run_time=77"});
        QVERIFY(line.open());
        const QByteArray before = download_record(*line.client);
        // Byte 2 of the answer is the result, and 0xBB is success. All eight saved values are
        // replaced here, so a restore that missed one would show in the comparison at the end.
        QCOMPARE(line.client->ask(parameter_command(0xAA, hex("01020304 0500 FFFF0000 0600 01020301 0700 0800 0900"))).at(2),
                 char(0xBB));
        line.sim.control("set status run_time=99");
        QVERIFY(line.sim.wait_for_log("note status", 2000));
        const QByteArray changed = download_record(*line.client);
        // Proves that the save reached the record; without it, a restore that does nothing could
        // pass.
        QCOMPARE(changed.mid(60, 4), hex("01020304"));
        QCOMPARE(line.client->ask(parameter_command(0x55)).at(2), char(0xBB));
        // The whole record must match the one read at the start, except for the run time, which
        // keeps the 99 (0x63) set in between.
        QByteArray expected = before;
        expected.replace(0, 4, hex("63000000"));  // run time is no parameter
        QCOMPARE(download_record(*line.client), expected);
    }

    void calibration_ends_after_its_time()
    {
        SimLine line({"--calibration-time", "0.6"});
        QVERIFY(line.open());
        // calibration(false) only polls and calibration(true) starts. Byte 2 of the answer is 01
        // while a calibration runs and 00 otherwise.
        QCOMPARE(line.client->ask(calibration(false)).left(3), hex("0EFC00"));  // nothing running
        QElapsedTimer clock;
        // The clock starts before the request, so it never shows less time than the calibration
        // has been running.
        clock.start();
        const QByteArray started = line.client->ask(calibration(true));
        QCOMPARE(started.size(), 67);
        QCOMPARE(started.left(3), hex("0EFC01"));
        // The calibration runs for a set time: only time passing can show what
        // it does at its end, so the waits here are the calibration's own.
        run_events_for(100);
        // Had this repeat, sent after about 100 ms, started the 600 ms again, the calibration
        // would still be running at the poll after 700 ms.
        QCOMPARE(line.client->ask(calibration(true)).left(3), hex("0EFC01"));  // a repeat does not restart
        const QByteArray early_poll = line.client->ask(calibration(false));
        // On a slow machine the poll may come after the end. Its answer counts only if the clock,
        // read after it, is still clearly below 600 ms.
        if (clock.elapsed() < 550)
            QCOMPARE(early_poll.left(3), hex("0EFC01"));
        // Waits for what is left of the 700 ms; qMax keeps the wait from going negative when that
        // time has already passed.
        run_events_for(int(qMax<qint64>(0, 700 - clock.elapsed())));
        QCOMPARE(line.client->ask(calibration(false)).left(3), hex("0EFC00"));
        QCOMPARE(line.client->ask(calibration(false)).left(3), hex("0EFC00"));
        // The end is noted once, however often the client polls afterwards.
        QCOMPARE(line.sim.log_lines("note calibration ended").size(), 1);
        // A new start begins a new calibration.
        QCOMPARE(line.client->ask(calibration(true)).left(3), hex("0EFC01"));
    }
};

// Supplies main() with a QCoreApplication, so the test needs no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestModSimAnswers)
#include "tst_modsim_answers.moc"
