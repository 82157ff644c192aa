/*
 * Checks how a 284-byte binary status record is turned into texts, and how such a record is
 * collected from a device in five numbered chunks. A hand-filled record serves both halves: its
 * texts are compared field by field, and its bytes are cut into answers that the download has to
 * put together again. The download tests follow one cycle, in which next_request() names the chunk
 * wanted and take_answer() either stores it and moves on or refuses it and changes nothing. The
 * main function runs both test classes in turn and joins their results.
 */
#include "iomodule/StatusDownload.h"
#include "iomodule/StatusRecord.h"

#include <QtTest>

namespace {
// A record with every field the program reads set to a recognisable value.
StatusRecord sample_record()
{
    QByteArray bytes(StatusRecord::size, '\0');
    // Two hex digits make one byte, and as many bytes are replaced as are put in. The record keeps
    // its size as long as offset plus length stays within it.
    auto put = [&bytes](int offset, const QByteArray &hex) { bytes.replace(offset, hex.size() / 2, QByteArray::fromHex(hex)); };
    // Numbers are stored with the low byte first: 3D AE 01 00 reads as 0x0001AE3D = 110141.
    put(0, "3DAE0100");          // 110141 s = 1 day 6 h 35 min 41 s
    put(46, "F601");             // port 502
    put(48, "B80B");             // keep 3000
    put(54, "0A1B2C3D4E5F");     // MAC
    // Addresses stand in reading order, unlike the numbers: C0 A8 02 64 is 192, 168, 2, 100.
    put(60, "C0A80264");         // 192.168.2.100
    put(64, "FFFFFF00");         // 255.255.255.0
    put(68, "C0A80201");         // 192.168.2.1
    put(72, "0000");             // DI 0
    put(74, "6400");             // DO 100
    put(76, "C800");             // AI 200
    put(78, "2C01");             // AO 300
    put(80, "0800");             // 8 slots
    put(82, "0600");             // 6 online
    // Bit 0 stands for slot 1. The value 0x05 has bits 0 and 2 set, hence slots 1 and 3; below,
    // 0x80 has bit 7 set, hence slot 8.
    put(84, "05000000");         // slots 1 and 3 offline
    put(88, "80000000");         // slot 8 misconfigured
    return StatusRecord(bytes);
}

// An answer to chunk `sequence` carrying `data`.
QByteArray chunk_answer(int sequence, const QByteArray &data, char flag = 1)
{
    // Byte 0 repeats the request code, byte 1 says whether data is present, bytes 4 and 5 hold
    // count and sequence, and the data starts at byte 6. Bytes 2 and 3, the offset in a request,
    // stay 0.
    QByteArray answer(StatusDownload::message_size, '\0');
    answer[0] = StatusDownload::request_code;
    answer[1] = flag;
    answer[4] = char(data.size());
    answer[5] = char(sequence);
    answer.replace(6, data.size(), data);
    // Short data leaves the answer at its full, zero-padded size. With 61 data bytes the limit is
    // at least 6 + 61 = 67, so the byte too many is not cut off.
    return answer.left(std::max(StatusDownload::message_size, 6 + data.size()));
}
}  // namespace

class TestStatusRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void zero_record_texts()
    {
        const StatusRecord record;
        QCOMPARE(record.status_texts(), QStringList({"0天0小时0分0秒", "00-00-00-00-00-00", "0.0.0.0", "0", "0",
                                                     "无", "无", "0"}));
        QCOMPARE(record.parameter_texts(), QStringList({"0.0.0.0", "0", "0.0.0.0", "0", "0.0.0.0", "0", "0", "0"}));
    }

    void sample_record_texts()
    {
        const StatusRecord record = sample_record();
        // The order is run time, MAC, address, slot count, slots online, offline slots,
        // misconfigured slots, port. Each slot number is followed by a blank, the last one too.
        QCOMPARE(record.status_texts(), QStringList({"1天6小时35分41秒", "0A-1B-2C-3D-4E-5F", "192.168.2.100", "8",
                                                     "6", "1 3 ", "8 ", "502"}));
        QCOMPARE(record.parameter_texts(), QStringList({"192.168.2.100", "0", "255.255.255.0", "100",
                                                        "192.168.2.1", "200", "3000", "300"}));
        QCOMPARE(record.debug_lines(),
                 QStringList({"192.168.2.100", "255.255.255.0", "192.168.2.1", "0A-1B-2C-3D-4E-5F", "keep:3000",
                              "di:0", "do:100", "ai:200", "ao:300", "time:110141"}));
    }

    void full_width_numbers()
    {
        // Unsigned fields keep their top bit: no negative texts.
        const StatusRecord record(QByteArray(StatusRecord::size, '\xFF'));
        QCOMPARE(record.port(), quint16(65535));
        QCOMPARE(record.run_time(), quint32(0xFFFFFFFF));
        // 4294967295 s less 49710 days of 86400 s leaves 23295 s, which is 6 h 28 min 15 s.
        QCOMPARE(record.status_texts().at(0), QString("49710天6小时28分15秒"));
        QCOMPARE(record.ip_text(), QString("255.255.255.255"));
    }

    void run_time_text_data()
    {
        QTest::addColumn<quint32>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0u << "0天0小时0分0秒";
        QTest::newRow("one of each") << 90061u << "1天1小时1分1秒";
        QTest::newRow("just under a day") << 86399u << "0天23小时59分59秒";
        QTest::newRow("exact day") << 86400u << "1天0小时0分0秒";
    }

    void run_time_text()
    {
        QFETCH(quint32, seconds);
        QFETCH(QString, text);
        QCOMPARE(StatusRecord::run_time_text(seconds), text);
    }

    void slot_list_text_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<int>("slot_count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none set") << 0u << 8 << "无";
        QTest::newRow("1 and 3 of 8") << 0x05u << 8 << "1 3 ";
        // 0x11 marks slots 1 and 5, but with 3 slots only the first exists.
        QTest::newRow("slot beyond count") << 0x11u << 3 << "1 ";
        QTest::newRow("only beyond count") << 0x10u << 3 << "无";
        QTest::newRow("no slots") << 0xFFFFFFFFu << 0 << "无";
        QTest::newRow("slot 32") << 0x80000000u << 32 << "32 ";
        // The mask has 32 bits, so slots 33 to 40 can never be listed. Shifting a 32-bit value by
        // 32 or more would be undefined, so the count alone must not bound the search.
        QTest::newRow("more than 32 slots") << 0x80000001u << 40 << "1 32 ";
        QTest::newRow("65535 slots") << 0x2u << 65535 << "2 ";
    }

    void slot_list_text()
    {
        QFETCH(quint32, mask);
        QFETCH(int, slot_count);
        QFETCH(QString, text);
        QCOMPARE(StatusRecord::slot_list_text(mask, slot_count), text);
    }

    void write_stays_inside_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("start") << 0 << 60 << true;
        QTest::newRow("last chunk") << 240 << 44 << true;
        // An offset equal to the size is accepted when nothing is written; 285 is refused even
        // then.
        QTest::newRow("empty at end") << 284 << 0 << true;
        QTest::newRow("one past end") << 240 << 45 << false;
        QTest::newRow("beyond end") << 285 << 0 << false;
        QTest::newRow("negative") << -1 << 1 << false;
    }

    void write_stays_inside()
    {
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(bool, accepted);
        StatusRecord record;
        QCOMPARE(record.write(offset, QByteArray(length, '\x7F')), accepted);
        QCOMPARE(record.bytes().size(), StatusRecord::size);
        // A new record is all zeros, so each 0x7F comes from this write. A refused write must
        // leave none behind, not even the part that would have fitted.
        QCOMPARE(record.bytes().count('\x7F'), accepted ? length : 0);
    }
};

class TestStatusDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requests_and_answers_in_five_chunks()
    {
        const QByteArray source = sample_record().bytes();
        StatusDownload download;
        const QList<int> counts{60, 60, 60, 60, 44};
        int received = 0;
        for (int sequence = 0; sequence < counts.size(); ++sequence) {
            QVERIFY(!download.complete());
            QByteArray expected(StatusDownload::message_size, '\0');
            expected[0] = 0x04;
            // The offset goes out low byte first. For the last chunk it is 4 * 60 = 240, with
            // count 44 and sequence 4.
            expected[2] = char(received & 0xFF);
            expected[3] = char(received >> 8);
            expected[4] = char(counts.at(sequence));
            expected[5] = char(sequence);
            QCOMPARE(download.next_request().toHex(' '), expected.toHex(' '));
            QVERIFY(download.take_answer(chunk_answer(sequence, source.mid(received, counts.at(sequence)))));
            received += counts.at(sequence);
            QCOMPARE(download.received(), received);
        }
        QVERIFY(download.complete());
        QVERIFY(download.record() == sample_record());
    }

    void dropped_answers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no data flag") << chunk_answer(0, QByteArray(60, 'x'), 0);
        QTest::newRow("wrong sequence") << chunk_answer(1, QByteArray(60, 'x'));
        QTest::newRow("count over 60") << chunk_answer(0, QByteArray(61, 'x'));
        QTest::newRow("count 0") << chunk_answer(0, QByteArray());
        // The count byte still says 60, but after the 6 header bytes only 34 data bytes are left.
        QTest::newRow("count past the answer") << chunk_answer(0, QByteArray(60, 'x')).left(40);
        QTest::newRow("too short to read") << QByteArray::fromHex("0401");
        QTest::newRow("empty") << QByteArray();
    }

    void dropped_answers()
    {
        QFETCH(QByteArray, answer);
        StatusDownload download;
        // Kept for comparison: after a dropped answer the same chunk must be asked for again, byte
        // for byte.
        const QByteArray request = download.next_request();
        QVERIFY(!download.take_answer(answer));
        QCOMPARE(download.received(), 0);
        QCOMPARE(download.sequence(), 0);
        QCOMPARE(download.next_request(), request);
        QVERIFY(download.record() == StatusRecord());
    }

    void answer_past_record_end_is_dropped()
    {
        StatusDownload download;
        for (int sequence = 0; sequence < 4; ++sequence)
            QVERIFY(download.take_answer(chunk_answer(sequence, QByteArray(60, 'a'))));
        QCOMPARE(download.next_request().at(4), char(44));
        // 240 + 60 = 300 would run past 284. The answer is refused whole, not cut to fit, and the
        // right one is still taken afterwards.
        QVERIFY(!download.take_answer(chunk_answer(4, QByteArray(60, 'b'))));
        QCOMPARE(download.received(), 240);
        QVERIFY(download.take_answer(chunk_answer(4, QByteArray(44, 'b'))));
        QVERIFY(download.complete());
        QCOMPARE(download.record().bytes().count('b'), 44);
    }

    void second_answer_to_same_chunk_is_ignored()
    {
        StatusDownload download;
        QVERIFY(download.take_answer(chunk_answer(0, QByteArray(60, 'a'))));
        // The download now waits for sequence 1, so a repeated answer with sequence 0 no longer
        // matches and cannot overwrite the stored bytes.
        QVERIFY(!download.take_answer(chunk_answer(0, QByteArray(60, 'z'))));
        QCOMPARE(download.received(), 60);
        QCOMPARE(download.record().bytes().count('z'), 0);
    }

    void reset_starts_over()
    {
        StatusDownload download;
        QVERIFY(download.take_answer(chunk_answer(0, QByteArray(60, 'a'))));
        download.reset();
        QCOMPARE(download.received(), 0);
        QCOMPARE(download.sequence(), 0);
        QVERIFY(download.record() == StatusRecord());
    }
};

// The QtTest main macros take one class, so two classes need a main of their own. qExec returns 0
// only when its tests pass, and joining with |= keeps a failure of the first class when the second
// one passes.
int main(int argc, char *argv[])
{
    int status = 0;
    {
        TestStatusRecord test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestStatusDownload test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_statusrecord.moc"
