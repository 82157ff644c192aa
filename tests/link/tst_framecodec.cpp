/*
 * Runs frame_encode, FrameAssembler and frame_check against each other. A frame is 0x80, then the
 * payload and its check byte with escapes applied, then 0x81; the check byte is the XOR of the
 * payload bytes masked to seven bits. Frames go to an assembler in chunks, and the bodies it hands
 * back go to frame_check, which takes the check byte off when it matches. An assembler remembers
 * its place between feeds, so each test that uses one makes its own. The later tests damage or
 * overfill a frame and require that a following one is still received.
 */
#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"

#include <QRandomGenerator>
#include <QtTest>

class TestFrameCodec : public QObject
{
    Q_OBJECT

private:
    // Kept out of the slots section, or Qt Test would treat it as a test. The callback appends to
    // a local list by reference, so feed has to call it before returning. The bodies still carry
    // their check byte.
    static QList<QByteArray> assemble(FrameAssembler &assembler, const QList<QByteArray> &chunks)
    {
        QList<QByteArray> bodies;
        for (const QByteArray &chunk : chunks)
            assembler.feed(chunk, [&bodies](QByteArray body) { bodies.append(body); });
        return bodies;
    }

private Q_SLOTS:
    void encode_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("00 02") << QByteArray::fromHex("0002") << QByteArray::fromHex("8000020281");
        QTest::newRow("09") << QByteArray::fromHex("09") << QByteArray::fromHex("80090981");
        // 0C ^ 81 = 8D, masked to 0D for the check byte. A bare 81 would end the frame, so it
        // travels as 1B E8; likewise 80 becomes 1B E7 and 1B becomes 1B 00.
        QTest::newRow("0C 81") << QByteArray::fromHex("0C81") << QByteArray::fromHex("800C1BE80D81");
        QTest::newRow("0D 1B 80") << QByteArray::fromHex("0D1B80") << QByteArray::fromHex("800D1B001BE71681");
        QTest::newRow("0A AA") << QByteArray::fromHex("0AAA") << QByteArray::fromHex("800AAA2081");
        QTest::newRow("empty") << QByteArray() << QByteArray::fromHex("800081");
        QTest::newRow("checksum 1B escaped") << QByteArray::fromHex("1B") << QByteArray::fromHex("801B001B0081");
    }

    void encode()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, frame);
        QCOMPARE(frame_encode(payload).toHex(' '), frame.toHex(' '));

        FrameAssembler assembler;
        const QList<QByteArray> bodies = assemble(assembler, {frame});
        // QCOMPARE leaves the function on a mismatch, so first() below is not reached with an
        // empty list.
        QCOMPARE(bodies.size(), 1);
        QByteArray body = bodies.first();
        QVERIFY(frame_check(body));
        QCOMPARE(body.toHex(' '), payload.toHex(' '));
    }

    void random_payloads_survive_chunked_assembly()
    {
        // The escape byte, both frame markers and the bytes that follow 1B in an escape. Three
        // draws in four come from here, so escapes often sit side by side or across a chunk edge;
        // the fixed seed repeats the same payloads on every run.
        static const char alphabet[] = {'\x1b', '\x80', '\x81', '\x00', '\xe7', '\xe8'};
        QRandomGenerator rng(20261217);
        for (int round = 0; round < 2000; ++round) {
            QByteArray payload;
            const int length = int(rng.bounded(13));
            for (int i = 0; i < length; ++i)
                payload.append(rng.bounded(4) ? alphabet[rng.bounded(6)] : char(rng.bounded(256)));
            const QByteArray frame = frame_encode(payload);
            QList<QByteArray> chunks;
            for (int pos = 0; pos < frame.size();) {
                const int size = 1 + int(rng.bounded(4));
                // mid() shortens the last chunk to what is left, while pos may step past the end;
                // the loop therefore tests with < and not for equality.
                chunks.append(frame.mid(pos, size));
                pos += size;
            }
            FrameAssembler assembler;
            const QList<QByteArray> bodies = assemble(assembler, chunks);
            QCOMPARE(bodies.size(), 1);
            QByteArray body = bodies.first();
            QVERIFY(frame_check(body));
            QCOMPARE(body.toHex(' '), payload.toHex(' '));
        }
    }

    void split_inside_escape()
    {
        FrameAssembler assembler;
        // The cut falls between 1B and its 00, so the assembler has to carry the half-read escape
        // into the next feed.
        const QList<QByteArray> bodies =
            assemble(assembler, {QByteArray::fromHex("800D1B"), QByteArray::fromHex("001BE71681")});
        QCOMPARE(bodies.size(), 1);
        QByteArray body = bodies.first();
        QVERIFY(frame_check(body));
        QCOMPARE(body, QByteArray::fromHex("0D1B80"));
    }

    void two_frames_in_one_chunk_with_noise()
    {
        FrameAssembler assembler;
        // Noise stands before, between and after the frames. The first 81 comes with no frame open
        // and must not yield a body.
        const QByteArray chunk = QByteArray::fromHex("55 81 8000020281 AA BB 80090981 00");
        const QList<QByteArray> bodies = assemble(assembler, {chunk});
        QCOMPARE(bodies, (QList<QByteArray>{QByteArray::fromHex("000202"), QByteArray::fromHex("0909")}));
        QVERIFY(!assembler.in_frame());
    }

    // When only the end byte of a frame is lost, the joined body still checks
    // ok: the first frame's check byte cancels its payload except bit 7, and
    // the following start byte 0x80 cancels that bit. It is dispatched with the
    // first frame's code and the second frame is lost.
    void lost_end_byte_joins_frames_that_check_ok()
    {
        FrameAssembler assembler;
        QByteArray first = frame_encode(QByteArray::fromHex("0E0102"));
        first.chop(1);
        const QByteArray second = frame_encode(QByteArray::fromHex("0103"));
        const QByteArray third = frame_encode(QByteArray::fromHex("0105"));
        // The joined body is 0E 01 02 0D 80 01 03 02. The first four bytes XOR to 0, then 80 ^ 01
        // ^ 03 = 82, masked to 02, which equals the last byte.
        const QList<QByteArray> bodies = assemble(assembler, {first, second, third});
        QCOMPARE(bodies.size(), 2);
        QByteArray joined = bodies.at(0);
        QVERIFY(frame_check(joined));
        QCOMPARE(quint8(joined.at(0)), quint8(0x0E));
        QByteArray next = bodies.at(1);
        QVERIFY(frame_check(next));
        QCOMPARE(next, QByteArray::fromHex("0105"));
    }

    // A frame that lost part of its body as well as its end byte gives a
    // joined body that fails its check; the frame after it is received.
    void lost_end_and_body_byte_fails_check()
    {
        FrameAssembler assembler;
        QByteArray first = frame_encode(QByteArray::fromHex("0E0102"));
        first.chop(1);
        // Takes out the 01. Now 0E ^ 02 ^ 0D = 01 is left over, and 01 ^ 80 ^ 01 ^ 03 = 83 masks
        // to 03, not the 02 at the end.
        first.remove(2, 1);
        const QList<QByteArray> bodies = assemble(
            assembler, {first, frame_encode(QByteArray::fromHex("0103")), frame_encode(QByteArray::fromHex("0105"))});
        QCOMPARE(bodies.size(), 2);
        QByteArray joined = bodies.at(0);
        QVERIFY(!frame_check(joined));
        QByteArray next = bodies.at(1);
        QVERIFY(frame_check(next));
    }

    void check_rejects_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        // The XOR of the payload is 02. The check byte is compared with all eight bits, so 82 does
        // not pass for it.
        QTest::newRow("checksum with bit 7") << QByteArray::fromHex("0282");
        QTest::newRow("wrong checksum") << QByteArray::fromHex("000203");
    }

    void check_rejects()
    {
        QFETCH(QByteArray, body);
        QByteArray copy = body;
        QVERIFY(!frame_check(copy));
        // A failed check must leave the body untouched, with its last byte still there.
        QCOMPARE(copy, body);
    }

    void overlong_frame_is_abandoned()
    {
        FrameAssembler assembler;
        QByteArray flood(1, frame::start_byte);
        flood.append(QByteArray(FrameAssembler::max_body_length + 10, 'x'));
        QVERIFY(assemble(assembler, {flood}).isEmpty());
        QVERIFY(assembler.buffered() <= FrameAssembler::max_body_length);
        // No end byte has come so far, so the empty result above proves little by itself. This 81
        // would deliver the flood if it were still held; only the short frame may come out.
        const QList<QByteArray> bodies = assemble(assembler, {QByteArray::fromHex("81 80090981")});
        QCOMPARE(bodies, QList<QByteArray>{QByteArray::fromHex("0909")});
    }

    // The limit counts the bytes on the line, escapes included: a payload
    // well under 4096 bytes can pass it once escaped. (Found by the engine
    // fuzz target: a 3327-byte payload of 4147 escaped bytes.)
    void limit_counts_escaped_bytes_data()
    {
        QTest::addColumn<int>("escaped");  // payload bytes 0x80, two on the line each
        QTest::addColumn<int>("plain");    // payload bytes 'x'
        QTest::addColumn<bool>("kept");
        // Checksum 0x78 for an odd number of 'x', else 0: one byte on the line.
        QTest::newRow("4096 bytes on the line") << 2000 << 95 << true;
        // 2 * 2000 + 96 + 1 = 4097, one byte past the longest body that is kept.
        QTest::newRow("4097 bytes on the line") << 2000 << 96 << false;
        QTest::newRow("2049-byte payload, 4099 bytes on the line") << 2048 << 1 << false;
    }

    void limit_counts_escaped_bytes()
    {
        QFETCH(int, escaped);
        QFETCH(int, plain);
        QFETCH(bool, kept);
        const QByteArray payload = QByteArray(escaped, char(0x80)) + QByteArray(plain, 'x');
        const QByteArray frame = frame_encode(payload);
        QCOMPARE(frame.size() - 2, 2 * escaped + plain + 1);
        FrameAssembler assembler;
        const QList<QByteArray> bodies = assemble(assembler, {frame, frame_encode(QByteArray::fromHex("0105"))});
        // When the long frame is dropped, the short one behind it is the only body and so becomes
        // the first.
        QCOMPARE(bodies.size(), kept ? 2 : 1);
        QByteArray first = bodies.first();
        QVERIFY(frame_check(first));
        QCOMPARE(first, kept ? payload : QByteArray::fromHex("0105"));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here for the Q_OBJECT
// members to be defined.
QTEST_GUILESS_MAIN(TestFrameCodec)
#include "tst_framecodec.moc"
