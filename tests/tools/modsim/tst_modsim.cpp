/*
 * Runs the module simulator as a separate process and checks over its serial device that it
 * answers, logs and fails as its options demand. The free helpers build request payloads and
 * expected blocks, most tests open a simulator with a client through Line, and ask() returns the
 * answer, or an empty array when none comes. Log lines are a second witness beside the serial
 * line, and commands on stdin change a running simulator. Firmware updates must go in order:
 * boot-in, start, packets, end check (step 4), reboot (step 5). Functions ending in _data fill the
 * tables for the tests of the same name.
 */
#include "ModSim.h"
#include "SimClient.h"

#include "firmware/Check16.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Twelve bytes, which the simulator reports when no --identity is given. The answer to 00 02
// carries them last, so tests compare right(12).
const QByteArray default_identity = QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5");

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Appends the lowest byte first and drops whatever lies above `length` bytes: 3000 is 0x0BB8, so
// two bytes give B8 0B.
QByteArray little_endian(quint32 value, int length)
{
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A version block as the module sends it: five texts at their fixed offsets.
QByteArray block(const QList<QByteArray> &texts)
{
    // The gaps between the offsets are the field widths: 22, 9, 12, 9 and, up to byte 64, 12. At
    // most five texts may be passed, since the loop indexes this table by text number.
    static const int offsets[5] = {0, 22, 31, 43, 52};
    QByteArray bytes(64, '\0');
    // Each text overwrites exactly as many zeros as it has bytes, so the block stays 64 bytes long
    // and missing texts stay zero. A text that fills its field has no zero behind it: nine bytes
    // at 22 end right before the next text at 31.
    for (int i = 0; i < texts.size(); ++i)
        bytes.replace(offsets[i], texts.at(i).size(), texts.at(i));
    return bytes;
}

// Update requests, each 70 bytes.
QByteArray boot_in(const QByteArray &identity, quint16 check)
{
    // 2 + 12 + 2 + 54 bytes make 70, which holds only for a 12-byte identity. The check value is a
    // separate argument so that a test can send one that does not match.
    return hex("0401") + identity + little_endian(check, 2) + QByteArray(54, '\0');
}

// The valid form: the check value is computed over the identity that is sent, even if that is not
// the module's own.
QByteArray boot_in(const QByteArray &identity = default_identity)
{
    return boot_in(identity, check16(identity));
}

QByteArray start_request(const QByteArray &image)
{
    // Size in bytes 2 to 5 and check value in bytes 6 and 7, both low byte first. The check covers
    // the image alone, without the 0xFF filling of the last packet.
    return hex("0402") + little_endian(quint32(image.size()), 4) + little_endian(check16(image), 2)
        + QByteArray(62, '\0');
}

QByteArray packet(const QByteArray &image, int number)
{
    // A short last packet is filled up with 0xFF. mid() past the end gives an empty array, so a
    // number beyond the image still yields a full packet of 0xFF: packet 4 of a 200-byte image
    // would start at 256.
    const QByteArray bytes = image.mid(number * 64, 64).leftJustified(64, char(0xFF));
    return hex("0403") + bytes + little_endian(quint32(number), 4);
}

QByteArray plain_step(quint8 step)
{
    // Steps 4 and 5 carry no data, so the remaining 68 bytes are zero.
    return QByteArray(1, 0x04) + char(step) + QByteArray(68, '\0');
}

// An application image of `size` bytes carrying `version` at offset 1536.
QByteArray image_with_version(int size, const QByteArray &version)
{
    QByteArray image(size, '\0');
    // The pattern changes from byte to byte and neighbouring packets begin differently (03, C3,
    // 83, 43), so swapped neighbours show up in a comparison.
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 7 + 3) & 0xFF);
    // A 64-byte version needs an image of at least 1600 bytes, or the replacement would lengthen
    // it. The small images of 100, 200 and 320 bytes pass an empty version, which changes nothing
    // because they end before offset 1536.
    image.replace(1536, 64, version);
    return image;
}

QByteArray status_request(int offset, int count, int sequence)
{
    // Offset takes two bytes, low byte first; count and sequence take one byte each. 3 + 2 + 1 + 1
    // + 60 gives 67 bytes.
    QByteArray request = hex("0D0400") + little_endian(quint32(offset), 2);
    request.append(char(count)).append(char(sequence));
    return request + QByteArray(60, '\0');
}

QByteArray parameter_command(quint8 command, const QByteArray &values = {})
{
    QByteArray request = hex("0D05");
    request.append(char(command));
    // leftJustified() only pads and does not cut, so values must not exceed 64 bytes if the
    // request is to stay at 67.
    return request + values.leftJustified(64, '\0');
}

QByteArray calibration(bool start)
{
    // Byte 2 decides: 01 starts a calibration, 00 only asks whether one is running.
    return hex("0DFC") + QByteArray(1, start ? 0x01 : 0x00) + QByteArray(64, '\0');
}

// The whole 284-byte record, asked for in chunks of 60 bytes.
QByteArray download_record(SimClient &client, QList<int> *chunk_sizes = nullptr)
{
    QByteArray record;
    // The next offset is the number of bytes received so far, so the loop follows the counts the
    // module reports rather than the counts it asked for.
    for (int sequence = 0; record.size() < 284; ++sequence) {
        // Full chunks end at offset 240, where the minimum leaves 284 - 240 = 44 bytes to ask for.
        const int wanted = qMin(60, 284 - record.size());
        const QByteArray answer = client.ask(status_request(record.size(), wanted, sequence));
        // The length is tested first because a missing answer is empty and at() must not be called
        // on it. A zero at index 2 means no data, and a foreign sequence number means the answer
        // belongs to another request. The empty result then fails the caller's comparison.
        if (answer.size() != 67 || answer.at(2) == 0 || answer.at(6) != char(sequence))
            return {};
        const int count = quint8(answer.at(5));
        if (chunk_sizes)
            chunk_sizes->append(count);
        // Seven header bytes come first: code, request, data flag, two offset bytes, count and
        // sequence. Only `count` of the 60 bytes behind them belong to the record.
        record.append(answer.mid(7, count));
    }
    return record;
}

}  // namespace

// QtTest finds the private slots through the meta object and runs a test once for each row of its
// _data function. The tests share no simulator, so settings made in one row cannot leak into the
// next.
class TestModSim : public QObject
{
    Q_OBJECT

private:
    // A started simulator with a connected client.
    struct Line
    {
        // Only stores the arguments; the process does not run until open().
        explicit Line(const QStringList &args) : sim(args) {}
        // Starts the simulator before it creates the client, because the device name is known only
        // from then on. It returns a bool instead of using QVERIFY, which would leave just this
        // helper and let the test run on.
        bool open()
        {
            if (!sim.start())
                return false;
            client = std::make_unique<SimClient>(sim.device());
            return client->open();
        }
        // Members are destroyed in reverse order, so the client goes first and the simulator
        // second. Swapping the two would take the device away under an open port.
        ModSim sim;
        std::unique_ptr<SimClient> client;
    };

private Q_SLOTS:
    void info_queries_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("data");  // the 64 bytes after code 0x01

        // 52 zero bytes and the 12 identity bytes make up the 64 data bytes.
        QTest::newRow("identity, default") << QStringList() << hex("0002") << QByteArray(52, '\0') + default_identity;
        QTest::newRow("identity, given")
            << QStringList{"--identity", "112233445566778899AABBCC"} << hex("0002")
            << QByteArray(52, '\0') + hex("112233445566778899AABBCC");
        QTest::newRow("application block, default")
            << QStringList() << hex("0000") << block({"APP.PX30", "V1.0.0", "2026-01-01", "HW1.0", "QH-PX30"});
        QTest::newRow("application block, given")
            << QStringList{"--app-version", "A,V2.3.4,C,D,QH-X"} << hex("0000")
            << block({"A", "V2.3.4", "C", "D", "QH-X"});
        // Nine bytes fill the second field, 22 to 30, completely, so "C" follows at 31 with no
        // zero between them.
        QTest::newRow("application block, field filled without zero")
            << QStringList{"--app-version", "A,123456789,C,D,QH"} << hex("0000")
            << block({"A", "123456789", "C", "D", "QH"});
        QTest::newRow("boot block, default")
            << QStringList() << hex("0001")
            << block({"KWQ.BOOT.PX30", "V0.9.0", "2025-06-01", "HW1.0", "BL-PX30"});
        // Only two of the five texts are given; the other three fields must be zero rather than
        // keep their defaults.
        QTest::newRow("boot block, given")
            << QStringList{"--boot-version", "KWQ.BOOT.X,B1"} << hex("0001") << block({"KWQ.BOOT.X", "B1"});
    }

    void info_queries()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, data);
        Line line(args);
        QVERIFY(line.open());
        QVERIFY(line.sim.device().startsWith("/dev/"));
        QCOMPARE(line.client->ask(request), QByteArray(1, 0x01) + data);
        // The log reaches the test by another way than the serial answer, so the test waits for
        // the answer's line before it looks at the request lines.
        QVERIFY(line.sim.wait_for_log("out 01", 1000));
        // Comparing the whole list also proves that the request was logged exactly once.
        QCOMPARE(line.sim.log_lines("in"), QStringList{"in " + request.toHex(' ').toUpper()});
    }

    // Rows cover unknown codes, a code without its second byte, codes that are the module's own to
    // send, and an unknown step in a frame of the usual update length.
    void unknown_requests_get_no_answer_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("query 03") << hex("0003");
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
        Line line({});
        QVERIFY(line.open());
        // Silence can only be shown by waiting, so the time limit is short here.
        QCOMPARE(line.client->ask(request, 300), QByteArray());
        // The line still works afterwards.
        QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
    }

    void test_data_is_echoed_as_test_result()
    {
        Line line({});
        QVERIFY(line.open());
        // The answer has a fixed length of eight: code 07, then the sent bytes filled up with
        // zeros to seven.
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
        // A 64-byte name uses all the data bytes and leaves no room for a closing zero.
        QTest::newRow("64-byte name fills the answer")
            << QStringList{"--model", QString(64, 'M')} << QString() << QByteArray(64, 'M');
    }

    void identification()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, control);
        QFETCH(QByteArray, model);
        Line line(args);
        QVERIFY(line.open());
        if (!control.isEmpty()) {
            line.sim.control(control);
            // The command goes by stdin and the query by the serial line, so without this wait the
            // query could overtake the new model name.
            QVERIFY(line.sim.wait_for_log("note model", 2000));
        }
        const QByteArray answer = line.client->ask(hex("0D030000"));
        QCOMPARE(answer.size(), 67);
        QCOMPARE(answer.at(0), char(0x0E));
        QCOMPARE(answer.mid(3).left(model.size()), model);
        // Everything behind the name must be zero: an 11-byte name leaves 67 - 3 - 11 = 53 zeros.
        // For the 64-byte name both sides are 0.
        QVERIFY(answer.mid(3 + model.size()).count('\0') == answer.size() - 3 - model.size());
    }

    void status_record_in_chunks()
    {
        Line line({});
        QVERIFY(line.open());
        QList<int> sizes;
        const QByteArray record = download_record(*line.client, &sizes);
        // Four chunks of 60 bring 240 bytes and the last brings 44, together 284.
        QCOMPARE(sizes, (QList<int>{60, 60, 60, 60, 44}));
        QCOMPARE(record.size(), 284);
    }

    void status_chunk_answer_layout()
    {
        Line line({});
        QVERIFY(line.open());
        const QByteArray answer = line.client->ask(status_request(240, 60, 4));
        QCOMPARE(answer.size(), 67);
        QCOMPARE(answer.left(7), hex("0E0401F0002C04"));  // 44 bytes left from offset 240, sequence 4
        // The answer keeps its 67 bytes even when the chunk is short: 7 header bytes, 44 data
        // bytes and 16 zeros.
        QCOMPARE(answer.mid(7 + 44), QByteArray(16, '\0'));
        // Past the end of the record: no data, byte 1 zero.
        QCOMPARE(line.client->ask(status_request(284, 60, 5)).left(7), hex("0E04001C010005"));
    }

    void status_fields_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        // Numbers are stored low byte first: 90061 is 0x00015FCD and becomes CD 5F 01 00. The MAC
        // and the dotted addresses below keep the order in which they are written.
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
        // This value has the top bit set, so it passes only if the field is read as an unsigned
        // 32-bit number.
        QTest::newRow("error_mask") << "error_mask=0x80000001" << 88 << hex("01000080");
        QTest::newRow("raw bytes") << "raw:200=A1B2" << 200 << hex("A1B2");
        // 283 is the last valid offset of the 284-byte record.
        QTest::newRow("raw last byte") << "raw:283=7E" << 283 << hex("7E");
    }

    // Checks each setting twice, once as a start option and once as a command to a running
    // simulator. The inner blocks end the first simulator before the second one starts.
    void status_fields()
    {
        QFETCH(QString, setting);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        {
            Line line({"--status", setting});
            QVERIFY(line.open());
            QCOMPARE(download_record(*line.client).mid(offset, bytes.size()), bytes);
        }
        {
            Line line({});
            QVERIFY(line.open());
            line.sim.control("set status " + setting);
            // The record may be fetched only after the change is logged, since stdin and the
            // serial line are not in step with each other.
            QVERIFY(line.sim.wait_for_log("note status", 2000));
            QCOMPARE(download_record(*line.client).mid(offset, bytes.size()), bytes);
        }
    }

    void bad_options_are_refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown field") << QStringList{"--status", "speed=3"} << "unknown status field";
        QTest::newRow("no equals sign") << QStringList{"--status", "ip"} << "FIELD=VALUE";
        QTest::newRow("address part too big") << QStringList{"--status", "ip=1.2.3.256"} << "dotted address";
        QTest::newRow("address too short") << QStringList{"--status", "gateway=1.2.3"} << "dotted address";
        // 65535 is the largest two-byte value, so this is the first one to be refused.
        QTest::newRow("16-bit overflow") << QStringList{"--status", "port=65536"} << "number of 2 bytes";
        QTest::newRow("not a number") << QStringList{"--status", "slots=many"} << "number of 2 bytes";
        QTest::newRow("short mac") << QStringList{"--status", "mac=00-11"} << "six hex pairs";
        // Two bytes from offset 283 would need byte 284, one past the end.
        QTest::newRow("raw past the end") << QStringList{"--status", "raw:283=0102"} << "does not fit";
        QTest::newRow("identity too short") << QStringList{"--identity", "0A1B"} << "24 hex digits";
        // The second text has ten bytes, one more than the gap between offsets 22 and 31.
        QTest::newRow("version text too long")
            << QStringList{"--app-version", "A,1234567890"} << "longer than its 9 bytes";
        QTest::newRow("six version texts") << QStringList{"--boot-version", "a,b,c,d,e,f"} << "at most five";
        // Confirmations exist for steps 1 to 5 only.
        QTest::newRow("step 6") << QStringList{"--no-confirm", "6"} << "--no-confirm";
        QTest::newRow("zero drop") << QStringList{"--drop-every", "0"} << "--drop-every";
        QTest::newRow("negative time") << QStringList{"--heartbeat", "-1"} << "--heartbeat";
        QTest::newRow("refuse byte 256") << QStringList{"--refuse-byte", "256"} << "--refuse-byte";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "frobnicate";
    }

    // Runs the program directly instead of through Line, because no device is expected to appear.
    void bad_options_are_refused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess process;
        process.start(ModSim::program(), args);
        QVERIFY(process.waitForFinished(5000));
        // Exit code 2 stands for a bad command line; a link that cannot be made ends with 1, as
        // link_never_replaces_a_file shows.
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardOutput().isEmpty());
        const QString error = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void help_names_every_option_and_field()
    {
        QProcess process;
        process.start(ModSim::program(), {"--help"});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 0);
        const QString help = QString::fromUtf8(process.readAllStandardOutput());
        // A new option or status field has to be added here by hand to be covered.
        const QStringList expected{
            "--link", "--model", "--identity", "--app-version", "--boot-version", "--status",
            "--calibration-time", "--save-image", "--heartbeat", "--log", "--drop-every",
            "--corrupt-every", "--noise", "--silent", "--stay-in-boot", "--no-confirm", "--ack-fe",
            "--refuse-every", "--refuse-byte", "--hangup-after", "--baud", "run_time", "port",
            "keep_time", "mac", "ip", "mask", "gateway", "di_base", "do_base", "ai_base", "ao_base",
            "slots", "online", "offline_mask", "error_mask", "set status", "set model", "hangup", "quit"};
        for (const QString &word : expected)
            QVERIFY2(help.contains(word), qPrintable(word));
    }

    void parameter_commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<quint8>("result");
        QTest::addColumn<QStringList>("expected");  // "offset:hex" of the record after the command

        // The command orders its values differently from the record: ip, di_base, mask, do_base,
        // gateway, ai_base, keep_time, ao_base. They go to offsets 60, 72, 64, 74, 68, 76, 48 and
        // 78. Here 6400 is 100, C800 is 200, B80B is 3000 and 2C01 is 300.
        const QByteArray save_values = hex("C0A80264 0000 FFFFFF00 6400 C0A80201 C800 B80B 2C01");
        // keep_time and do_base start at values other than the saved ones, so the record can match
        // only if the save really changed them.
        QTest::newRow("save")
            << QStringList{"--status", "keep_time=1", "--status", "do_base=7"} << parameter_command(0xAA, save_values)
            << quint8(0xBB)
            << QStringList{"60:C0A80264", "72:0000", "64:FFFFFF00", "74:6400", "68:C0A80201", "76:C800",
                           "48:B80B", "78:2C01"};
        // The module answers 01 instead of BB and must keep its old values: the address still ends
        // in 0x64 behind 192.168.1, and keep_time is still 1.
        QTest::newRow("save refused by the module")
            << QStringList{"--param-result", "0x01", "--status", "keep_time=1"}
            << parameter_command(0xAA, save_values) << quint8(0x01)
            << QStringList{"60:C0A80164", "48:0100", "74:6400"};
        // A restart sets the run time to zero but leaves the parameters alone.
        QTest::newRow("restart clears the run time")
            << QStringList() << parameter_command(0x88) << quint8(0xBB) << QStringList{"0:00000000", "60:C0A80164"};
        // Result 00 marks an unknown command; the run time of 90061 and the address must be
        // untouched.
        QTest::newRow("unknown command")
            << QStringList() << parameter_command(0x12) << quint8(0x00) << QStringList{"0:CD5F0100", "60:C0A80164"};
    }

    void parameter_commands()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, command);
        QFETCH(quint8, result);
        QFETCH(QStringList, expected);
        Line line(args);
        QVERIFY(line.open());
        const QByteArray answer = line.client->ask(command);
        QCOMPARE(answer.size(), 67);
        QCOMPARE(answer.left(3), QByteArray(hex("0E05")) + char(result));
        QCOMPARE(answer.mid(3), QByteArray(64, '\0'));
        // The record is read back after the answer, so the test sees what was stored and not just
        // what was confirmed.
        const QByteArray record = download_record(*line.client);
        for (const QString &entry : expected) {
            // An entry such as "60:C0A80264" splits into offset 60 and four bytes to compare
            // there.
            const int offset = entry.section(':', 0, 0).toInt();
            const QByteArray bytes = QByteArray::fromHex(entry.section(':', 1).toLatin1());
            QCOMPARE(record.mid(offset, bytes.size()).toHex(), bytes.toHex());
        }
    }

    void factory_restore_puts_back_the_start_parameters()
    {
        Line line({"--status", "ip=10.1.2.3", "--status", "run_time=77"});
        QVERIFY(line.open());
        const QByteArray before = download_record(*line.client);
        // Changes all eight parameters, so that one the restore forgot would show up in the final
        // comparison.
        QCOMPARE(line.client->ask(parameter_command(0xAA, hex("01020304 0500 FFFF0000 0600 01020301 0700 0800 0900"))).at(2),
                 char(0xBB));
        line.sim.control("set status run_time=99");
        QVERIFY(line.sim.wait_for_log("note status", 2000));
        const QByteArray changed = download_record(*line.client);
        QCOMPARE(changed.mid(60, 4), hex("01020304"));
        QCOMPARE(line.client->ask(parameter_command(0x55)).at(2), char(0xBB));
        QByteArray expected = before;
        // 99 is 0x63. The value set after the save must survive the restore, while the rest of the
        // record has to equal the first download.
        expected.replace(0, 4, hex("63000000"));  // run time is no parameter
        QCOMPARE(download_record(*line.client), expected);
    }

    void calibration_ends_after_its_time()
    {
        Line line({"--calibration-time", "0.4"});
        QVERIFY(line.open());
        QCOMPARE(line.client->ask(calibration(false)).left(3), hex("0EFC00"));  // nothing running
        QElapsedTimer clock;
        // The clock starts before the request is sent, so it runs ahead of the calibration's own
        // time. A poll answered before 380 ms therefore falls inside the 400 ms.
        clock.start();
        const QByteArray started = line.client->ask(calibration(true));
        QCOMPARE(started.size(), 67);
        QCOMPARE(started.left(3), hex("0EFC01"));
        QCOMPARE(line.client->ask(calibration(true)).left(3), hex("0EFC01"));  // a repeat does not restart
        while (clock.elapsed() < 300) {
            const QByteArray poll = line.client->ask(calibration(false));
            // The time is read again after the poll, because a slow machine may deliver the answer
            // when the calibration has already ended. Such an answer is not judged.
            if (clock.elapsed() < 380)
                QCOMPARE(poll.left(3), hex("0EFC01"));
            QTest::qWait(50);
        }
        // At least 300 ms have passed in the loop, so this wait carries the test beyond 500 ms,
        // well past the end at 400 ms.
        QTest::qWait(200);
        QCOMPARE(line.client->ask(calibration(false)).left(3), hex("0EFC00"));
        // A second poll shows that the ended state stays and that asking does not start a new
        // calibration.
        QCOMPARE(line.client->ask(calibration(false)).left(3), hex("0EFC00"));
        QVERIFY(!line.sim.log_lines("note calibration ended").isEmpty());
    }

    // Walks through a whole update in the required order and checks after each stage which program
    // answers: first the boot loader, then the new application.
    void full_update_installs_the_image()
    {
        QTemporaryDir dir;
        const QString saved = dir.filePath("received.bin");
        Line line({"--save-image", saved});
        QVERIFY(line.open());
        const QByteArray version = block({"APP.NEW", "V9.8.7", "2027-02-03", "HW2", "QH-NEW"});
        const QByteArray image = image_with_version(3000, version);  // 47 packets, the last one 56 bytes
        SimClient &client = *line.client;

        // Update answers have six bytes: 05, the step, and four bytes that hold the packet number
        // in step 3 and are zero in the other steps.
        QCOMPARE(client.ask(boot_in()), hex("050100000000"));
        QCOMPARE(client.ask(hex("0000")).mid(1, 8), QByteArray("KWQ.BOOT"));  // the boot loader runs
        QCOMPARE(client.ask(hex("0D030000"), 300), QByteArray());            // and knows no application data
        QCOMPARE(client.ask(start_request(image)), hex("050200000000"));
        for (int number = 46; number >= 0; --number)  // stored by number, not by arrival
            QCOMPARE(client.ask(packet(image, number)), hex("0503") + little_endian(quint32(number), 4));
        QCOMPARE(client.ask(packet(image, 5)), hex("050305000000"));  // a repeat replaces the packet
        // No file may exist before step 4, because the image is not verified until then.
        QVERIFY(!QFile::exists(saved));
        QCOMPARE(client.ask(plain_step(4)), hex("050400000000"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // 47 packets carry 3008 bytes. Equality with the 3000-byte image shows that the 8 filling
        // bytes were cut off.
        QCOMPARE(file.readAll(), image);
        QCOMPARE(client.ask(plain_step(5)), hex("050500000000"));
        // The new version block comes from offset 1536 of the image itself, and it takes effect
        // with the reboot of step 5.
        QCOMPARE(client.ask(hex("0000")), QByteArray(1, 0x01) + version);
        QCOMPARE(client.ask(hex("0D030000")).left(3), hex("0E0301"));
        QVERIFY(line.sim.wait_for_log("note image verified", 1000));
    }

    void refused_update_steps_data()
    {
        QTest::addColumn<QByteArrayList>("requests");
        QTest::addColumn<QByteArrayList>("answers");  // expected start of each answer; empty: none
        // 200 bytes need four packets, 0 to 3; the last one carries 8 image bytes.
        const QByteArray image = image_with_version(200, {});
        QByteArray wrong_identity = default_identity;
        wrong_identity[11] = 0x00;
        QByteArray wrong_check = start_request(image);
        // Byte 7 is the high byte of the check value. The size stays right, so the start is
        // confirmed and the mismatch comes out only at step 4.
        wrong_check[7] = char(wrong_check[7] ^ 0x01);
        QByteArray beyond = packet(image, 4);

        // The check value fits the changed identity, so only the identity itself can be the reason
        // for the silence.
        QTest::newRow("boot-in, other identity") << QByteArrayList{boot_in(wrong_identity, check16(wrong_identity))}
                                                  << QByteArrayList{""};
        // The reverse case: the identity is right and one bit of its check value is wrong.
        QTest::newRow("boot-in, wrong check value")
            << QByteArrayList{boot_in(default_identity, quint16(check16(default_identity) ^ 1))} << QByteArrayList{""};
        QTest::newRow("boot-in, too short") << QByteArrayList{hex("04010A1B2C")} << QByteArrayList{""};
        QTest::newRow("start without boot-in") << QByteArrayList{start_request(image)} << QByteArrayList{""};
        QTest::newRow("start with size 0")
            << QByteArrayList{boot_in(), hex("04020000000000") + QByteArray(62, '\0')}
            << QByteArrayList{hex("0501"), ""};
        QTest::newRow("packet without start")
            << QByteArrayList{boot_in(), packet(image, 0)} << QByteArrayList{hex("0501"), ""};
        QTest::newRow("packet beyond the image")
            << QByteArrayList{boot_in(), start_request(image), beyond} << QByteArrayList{hex("0501"), hex("0502"), ""};
        // Packet 2 is left out. Packets 0, 1 and 3 are confirmed all the same, and the gap is
        // noticed at the end step.
        QTest::newRow("end with a packet missing")
            << QByteArrayList{boot_in(), start_request(image), packet(image, 0), packet(image, 1), packet(image, 3),
                              plain_step(4)}
            << QByteArrayList{hex("0501"), hex("0502"), hex("0503"), hex("0503"), hex("0503"), ""};
        QTest::newRow("end against another check value")
            << QByteArrayList{boot_in(), wrong_check, packet(image, 0), packet(image, 1), packet(image, 2),
                              packet(image, 3), plain_step(4)}
            << QByteArrayList{hex("0501"), hex("0502"), hex("0503"), hex("0503"), hex("0503"), hex("0503"), ""};
        QTest::newRow("end without start") << QByteArrayList{boot_in(), plain_step(4)} << QByteArrayList{hex("0501"), ""};
        // Without a verified image the reboot is still confirmed and the default application
        // returns: code 01 followed by APP.PX30.
        QTest::newRow("reboot without an image keeps the old version")
            << QByteArrayList{boot_in(), plain_step(5), hex("0000")}
            << QByteArrayList{hex("0501"), hex("0505"), hex("014150502E50583330")};
    }

    void refused_update_steps()
    {
        QFETCH(QByteArrayList, requests);
        QFETCH(QByteArrayList, answers);
        QTemporaryDir dir;
        Line line({"--save-image", dir.filePath("image.bin")});
        QVERIFY(line.open());
        for (int i = 0; i < requests.size(); ++i) {
            // Where no answer is expected the test waits 300 ms, otherwise up to 2000 ms.
            const QByteArray answer = line.client->ask(requests.at(i), answers.at(i).isEmpty() ? 300 : 2000);
            QCOMPARE(answer.left(answers.at(i).size()).toHex(), answers.at(i).toHex());
            // The comparison above cuts the answer to the expected length, which for an empty
            // entry is 0 and would match anything. Silence needs this check of its own.
            if (answers.at(i).isEmpty())
                QCOMPARE(answer, QByteArray());
        }
        // No row completes a verified update, so no image may have been saved.
        QVERIFY(!QFile::exists(dir.filePath("image.bin")));
    }

    void drop_every_nth_request()
    {
        Line line({"--drop-every", "2"});
        QVERIFY(line.open());
        // The simulator counts requests: numbers 1 and 3 are answered, 2 and 4 are dropped.
        QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
        QCOMPARE(line.client->ask(hex("0002"), 300), QByteArray());
        QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
        QCOMPARE(line.client->ask(hex("0002"), 300), QByteArray());
        QCOMPARE(line.sim.log_lines("drop"), (QStringList{"drop 00 02", "drop 00 02"}));
        // A dropped request is logged as "drop" instead of "in", so four requests leave two lines
        // of each kind.
        QCOMPARE(line.sim.log_lines("in").size(), 2);
    }

    void corrupt_every_nth_answer()
    {
        Line line({"--corrupt-every", "2", "--heartbeat", "0.05"});
        QVERIFY(line.open());
        QList<bool> checks;
        for (int i = 0; i < 4; ++i) {
            line.client->send(hex("0000"));
            // Waits until i + 1 answers are logged, so the next request goes out only after the
            // previous answer.
            QVERIFY(line.sim.wait_for_log("out 01", 2000, i + 1));
        }
        // Heartbeats are no answers: they always pass, the answers alternate.
        for (QByteArray body : line.client->take_bodies(4 + 1, 2000)) {
            // Heartbeat bodies are short and start with 09. Corruption might change the leading 01
            // of an answer, so a long body counts as an answer too.
            if (body.at(0) == char(0x01) || body.size() > 10)
                checks << frame_check(body);
        }
        // Answers 2 and 4 fail the check. Had the heartbeats been counted as well, this regular
        // pattern would shift.
        QCOMPARE(checks, (QList<bool>{true, false, true, false}));
        QCOMPARE(line.sim.log_lines("corrupt").size(), 2);
        QCOMPARE(line.sim.log_lines("out 01").size(), 4);
    }

    void noise_between_frames()
    {
        Line line({"--noise"});
        QVERIFY(line.open());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
        QCOMPARE(line.sim.log_lines("noise").size(), 5);
        // A frame starts with 0x80, so another first byte proves that noise came before the first
        // frame.
        QVERIFY(!line.client->raw().startsWith(char(0x80)));
        // One start byte for each of the five answers: the noise itself must not contain 0x80, or
        // the client would see a false frame start.
        QVERIFY(line.client->raw().count(char(0x80)) == 5);
    }

    void silent_module_sends_nothing()
    {
        Line line({"--silent", "--heartbeat", "0.05"});
        QVERIFY(line.open());
        // 400 ms would hold several heartbeats at 0.05 s, so the silence covers them as well as
        // the answer.
        QCOMPARE(line.client->ask(hex("0002"), 400), QByteArray());
        QVERIFY(line.client->raw().isEmpty());
        // The request is still received and logged; only sending is suppressed.
        QCOMPARE(line.sim.log_lines("in"), QStringList{"in 00 02"});
        QVERIFY(line.sim.log_lines("out").isEmpty());
    }

    void stay_in_boot()
    {
        Line line({"--stay-in-boot"});
        QVERIFY(line.open());
        // 1700 bytes hold the version block at 1536 to 1599 and need 27 packets, the last one with
        // 36 image bytes.
        const QByteArray image = image_with_version(1700, block({"APP.X", "V2", "", "", "QH"}));
        SimClient &client = *line.client;
        // The boot loader answers right after the start, before any boot-in request.
        QCOMPARE(client.ask(hex("0000")).mid(1, 8), QByteArray("KWQ.BOOT"));
        QCOMPARE(client.ask(hex("0002")).right(12), default_identity);
        QCOMPARE(client.ask(hex("0D030000"), 300), QByteArray());
        QCOMPARE(client.ask(boot_in()).left(2), hex("0501"));
        QCOMPARE(client.ask(start_request(image)).left(2), hex("0502"));
        for (int number = 0; number < 27; ++number)
            QCOMPARE(client.ask(packet(image, number)).left(2), hex("0503"));
        QCOMPARE(client.ask(plain_step(4)).left(2), hex("0504"));
        QCOMPARE(client.ask(plain_step(5)).left(2), hex("0505"));
        // All five steps were confirmed, yet the reboot leads back to the boot loader and not to
        // the new application.
        QCOMPARE(client.ask(hex("0000")).mid(1, 8), QByteArray("KWQ.BOOT"));
    }

    void no_confirm_step_data()
    {
        QTest::addColumn<int>("step");
        for (int step = 1; step <= 5; ++step)
            QTest::addRow("step %d", step) << step;
    }

    void no_confirm_step()
    {
        QFETCH(int, step);
        Line line({"--no-confirm", QString::number(step)});
        QVERIFY(line.open());
        // 100 bytes make two packets, so step 3 occurs twice in the lists below.
        const QByteArray image = image_with_version(100, {});
        const QByteArrayList requests{boot_in(), start_request(image), packet(image, 0), packet(image, 1),
                                      plain_step(4), plain_step(5)};
        // Runs parallel to `requests`: entry i is the step that request i belongs to.
        const QList<int> steps{1, 2, 3, 3, 4, 5};
        for (int i = 0; i < requests.size(); ++i) {
            if (steps.at(i) == step) {
                QCOMPARE(line.client->ask(requests.at(i), 300), QByteArray());
                // The step was not carried out either: the update cannot go past it.
                return;
            }
            QCOMPARE(line.client->ask(requests.at(i)).left(2), QByteArray(1, 0x05) + char(steps.at(i)));
        }
        // Reached only if every request was confirmed, which means the option had no effect.
        QFAIL("the step was confirmed");
    }

    void packet_acknowledge_bytes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("confirms");  // byte 1 of the answers to packets 0 to 4, then a repeat of 2
        QTest::addColumn<bool>("verified");
        // 03 confirms a stored packet, or FE with --ack-fe. A refusal is 07 unless --refuse-byte
        // names another value, and --ack-fe does not change it.
        QTest::newRow("plain") << QStringList() << hex("030303030303") << true;
        QTest::newRow("ack-fe") << QStringList{"--ack-fe"} << hex("FEFEFEFEFEFE") << true;
        // Counting goes by packets received, so the third and the sixth are refused. Both are
        // packet 2, which therefore never gets in, and step 4 cannot verify.
        QTest::newRow("refuse every 3rd") << QStringList{"--refuse-every", "3"} << hex("030307030307") << false;
        QTest::newRow("refuse every 3rd, own byte")
            << QStringList{"--refuse-every", "3", "--refuse-byte", "0x42"} << hex("030342030342") << false;
        QTest::newRow("refuse every 3rd, repeat stored")
            << QStringList{"--refuse-every", "3", "--ack-fe"} << hex("FEFE07FEFE07") << false;
        // Only the sixth packet, the repeat, is refused. Packet 2 was stored at its first arrival
        // and must not be discarded, so step 4 succeeds.
        QTest::newRow("refused repeat keeps the stored packet")
            << QStringList{"--refuse-every", "6"} << hex("030303030307") << true;
    }

    void packet_acknowledge_bytes()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, confirms);
        QFETCH(bool, verified);
        Line line(args);
        QVERIFY(line.open());
        // 320 bytes fill packets 0 to 4 exactly, without any 0xFF filling.
        const QByteArray image = image_with_version(5 * 64, {});
        QCOMPARE(line.client->ask(boot_in()).left(2), hex("0501"));
        QCOMPARE(line.client->ask(start_request(image)).left(2), hex("0502"));
        const QList<int> numbers{0, 1, 2, 3, 4, 2};
        QByteArray got;
        for (int number : numbers)
            got.append(line.client->ask(packet(image, number)).at(1));
        QCOMPARE(got.toHex(), confirms.toHex());
        // A refused packet is not stored: the end step verifies only when every packet got in.
        QCOMPARE(line.client->ask(plain_step(4), verified ? 2000 : 300).left(2), verified ? hex("0504") : QByteArray());
    }

    void heartbeat_every_period()
    {
        Line line({"--heartbeat", "0.1"});
        QVERIFY(line.open());
        // At one heartbeat every 0.1 s three are due after about 300 ms; the limit of 3000 ms
        // leaves room for a slow machine.
        const QList<QByteArray> bodies = line.client->take_bodies(3, 3000);
        QVERIFY(bodies.size() >= 3);
        // Bodies still carry their check byte: the payload is the single byte 09, and its check
        // value is 09 too.
        for (const QByteArray &body : bodies)
            QCOMPARE(body, hex("0909"));
        QVERIFY(line.sim.log_lines("out 09").size() >= 3);
    }

    void bad_frames_are_logged_and_not_answered()
    {
        Line line({});
        QVERIFY(line.open());
        // write() sends the bytes as they stand, whereas send() and ask() build a valid frame. 80
        // opens the frame, 81 closes it, and the byte before 81 is the check value.
        line.client->write(hex("8000020381"));  // check byte 03 instead of 02
        QVERIFY(line.sim.wait_for_log("bad", 2000));
        // The log of a bad frame shows the received check byte as well, which a good frame's "in"
        // line leaves out.
        QCOMPARE(line.sim.log_lines("bad"), QStringList{"bad 00 02 03"});
        QCOMPARE(line.client->take_payload(300), QByteArray());
        // Escaped bytes are logged unescaped.
        QCOMPARE(line.client->ask(hex("0C801B81")), QByteArray());
        QVERIFY(line.sim.wait_for_log("in 0C 80 1B 81", 2000));
    }

    void hang_up_gives_the_client_a_port_error_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("control");
        QTest::newRow("after a time") << QStringList{"--hangup-after", "0.3"} << QString();
        QTest::newRow("on stdin") << QStringList() << "hangup";
    }

    void hang_up_gives_the_client_a_port_error()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, control);
        Line line(args);
        QVERIFY(line.open());
        QCOMPARE(line.client->ask(hex("0002")).right(12), default_identity);
        if (!control.isEmpty())
            line.sim.control(control);
        // The error arrives through the event loop, which this macro keeps running while it
        // retries.
        QTRY_VERIFY_WITH_TIMEOUT(!line.client->errors().isEmpty(), 3000);
        // A pseudo-terminal whose master closes reads as end of file: Qt calls it ReadError.
        const QSerialPort::SerialPortError error = line.client->errors().first();
        QVERIFY2(error == QSerialPort::ReadError || error == QSerialPort::ResourceError, qPrintable(QString::number(error)));
        QVERIFY(line.sim.wait_for_exit(3000));
        // A hang-up is a regular way to end, so the exit code is 0.
        QCOMPARE(line.sim.process().exitCode(), 0);
        QVERIFY(!line.sim.log_lines("hangup").isEmpty());
    }

    // Tests lower bounds only: a busy machine can make the transfer slower, but nothing may make
    // it faster than the baud rate allows.
    void baud_rate_paces_both_directions()
    {
        // 2400 baud: 240 bytes a second. The request frame has 5 bytes, the
        // answer frame 67 payload bytes plus framing: together well over 280 ms.
        Line line({"--baud", "2400"});
        QVERIFY(line.open());
        QElapsedTimer clock;
        clock.start();
        line.client->send(hex("0000"));
        QVERIFY(line.sim.wait_for_log("in 00 00", 2000));
        const qint64 received = clock.elapsed();
        // At ten bits a byte takes 1/240 s, so five bytes need 20.8 ms; 18 leaves a little
        // tolerance.
        QVERIFY2(received >= 18, qPrintable(QString::number(received)));  // 5 bytes at 4.17 ms
        QCOMPARE(line.client->take_payload(3000).size(), 65);
        // The answer has 65 payload bytes, a start, a check and an end byte: 68 bytes or 283 ms.
        // With the request that is about 304 ms, so 290 fails if only one direction is paced.
        QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    }

    void ends_when_stdin_closes()
    {
        ModSim sim;
        QVERIFY(sim.start());
        // Closing the write channel gives the simulator an end of file on stdin, which it must
        // take as a request to quit.
        sim.process().closeWriteChannel();
        QVERIFY(sim.wait_for_exit(3000));
        QCOMPARE(sim.process().exitCode(), 0);
    }

    void link_points_at_the_device_while_running()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyMOD");
        {
            ModSim sim({"--link", link});
            QVERIFY(sim.start());
            // The inner block keeps the simulator alive only for these checks; its destructor has
            // to have ended the process before the link is looked for again.
            QCOMPARE(QFileInfo(link).symLinkTarget(), sim.device());
            SimClient client(link);
            QVERIFY(client.open());
            QCOMPARE(client.ask(hex("0002")).right(12), default_identity);
        }
        // exists() follows the link and is false for one whose device is gone. Only isSymLink()
        // would notice such a leftover.
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    }

    void link_never_replaces_a_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("precious");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        // Closing writes the text to disk before the simulator gets to see the file.
        file.close();
        ModSim sim({"--link", path});
        QVERIFY(!sim.start());
        QVERIFY(sim.wait_for_exit(3000));
        // Code 1 tells this failure at run time from the bad options that end with 2.
        QCOMPARE(sim.process().exitCode(), 1);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }

    // The client is created and destroyed in each round, so the device is fully closed in between.
    // The simulator must take that as a pause and not as the end of the line.
    void client_may_close_and_reopen()
    {
        ModSim sim;
        QVERIFY(sim.start());
        for (int round = 0; round < 3; ++round) {
            SimClient client(sim.device());
            QVERIFY(client.open());
            QCOMPARE(client.ask(hex("0002")).right(12), default_identity);
        }
        QVERIFY(sim.is_running());
    }

    void unsolicited_frames_from_stdin()
    {
        Line line({});
        QVERIFY(line.open());
        // "send" takes a payload and frames it, so the client gets back just these bytes.
        line.sim.control("send 08 00 00 00 02 09 01 00 05 04");
        QCOMPARE(line.client->take_payload(), hex("080000000209010005 04"));
        // This is not hex and must produce no frame. The next payload received being 0B proves
        // that, and also that the simulator went on running.
        line.sim.control("send xyz");
        // "raw" writes the bytes unchanged, so the start byte, check value and end byte have to be
        // given here.
        line.sim.control("raw 80 0B 0B 81");
        QCOMPARE(line.client->take_payload(), hex("0B"));
    }
};

// Creates a QCoreApplication, so the tests have an event loop but need no display. The moc file
// below is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestModSim)
#include "tst_modsim.moc"
