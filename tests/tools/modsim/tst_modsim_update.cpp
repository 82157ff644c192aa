/*
 * Takes a simulated module through its firmware update, request by request, and checks the
 * answers, the simulator's log and the image file it saves. Requests are built by sim_requests and
 * sent as frames by the SimClient inside a SimLine, whose open() has to succeed first because it
 * creates that client. The steps build on each other: boot-in, start with size and check value,
 * numbered packets, end, reboot; request 04 and a step number is confirmed by 05 and the same
 * number. Refusals mostly show as silence, which is proven either by a short time limit or by a
 * marker whose echo comes back with nothing before it.
 */
#include "ModSim.h"
#include "SimLine.h"
#include "SimRequests.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace sim_requests;

// There are no members: each test starts its own simulator and, where files matter, its own
// temporary directory, so rows can run alone or in any order.
class TestModSimUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The whole update in its proper order, with a look at the module between the steps: which
    // firmware answers, what it knows and when the file appears.
    void full_update_installs_the_image()
    {
        QTemporaryDir dir;
        const QString saved = dir.filePath("received.bin");
        SimLine line({"--save-image", saved});
        QVERIFY(line.open());
        const QByteArray version = block({"APP.NEW", "V9.8.7", "2027-02-03", "HW2", "QH-NEW"});
        // 3000 / 64 gives 46 full packets of 2944 bytes together and 56 bytes more. packet() fills
        // the last one up to 64 with FF.
        const QByteArray image = image_with_version(3000, version);  // 47 packets, the last one 56 bytes
        SimClient &client = *line.client;

        QCOMPARE(client.ask(boot_in()), hex("050100000000"));
        // Byte 0 is the answer code, so the name of the running firmware starts at byte 1.
        QCOMPARE(client.ask(hex("0000")).mid(1, 8), QByteArray("KWQ.BOOT"));  // the boot loader runs
        QCOMPARE(client.ask(hex("0D030000")).mid(3, 11), QByteArray("PX30-RTU-MT"));  // it tells its model
        // answers_to and not ask, because no answer is expected: the marker's echo ends the wait
        // at once instead of a time limit.
        QCOMPARE(client.answers_to(hex("0D040000")), QByteArrayList());  // and knows no application data
        QCOMPARE(client.ask(start_request(image)), hex("050200000000"));
        // Counts down from 46 to 0. Each confirmation repeats the packet number in four bytes, low
        // byte first, so number 46 comes back as 2E 00 00 00.
        for (int number = 46; number >= 0; --number)  // stored by number, not by arrival
            QCOMPARE(client.ask(packet(image, number)), hex("0503") + little_endian(quint32(number), 4));
        QCOMPARE(client.ask(packet(image, 5)), hex("050305000000"));  // a repeat replaces the packet
        // Having every packet is not enough: the file may appear only with the end step that
        // follows.
        QVERIFY(!QFile::exists(saved));
        QCOMPARE(client.ask(plain_step(4)), hex("050400000000"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Equal to the byte, length included: the eight filler bytes of packet 46 must not reach
        // the file, so the size from the start request decides where the image ends.
        QCOMPARE(file.readAll(), image);
        QCOMPARE(client.ask(plain_step(4)), hex("050400000000"));  // a repeat is confirmed, not installed again
        // The second end step above must not have saved the image again.
        QCOMPARE(line.sim.log_lines("note image saved").size(), 1);
        QCOMPARE(client.ask(plain_step(5)), hex("050500000000"));
        // After the reboot the new application answers with the 64 bytes that image_with_version
        // put at offset 1536 of the image.
        QCOMPARE(client.ask(hex("0000")), QByteArray(1, 0x01) + version);
        QCOMPARE(client.ask(hex("0D030000")).left(3), hex("0E0301"));
        QVERIFY(line.sim.wait_for_log("note image verified", 1000));
    }

    // Requests and answers run in parallel, one expected start for each request. The steps before
    // the refused one have to be confirmed, which shows that the silence belongs to the step under
    // test.
    void refused_update_steps_data()
    {
        QTest::addColumn<QByteArrayList>("requests");
        QTest::addColumn<QByteArrayList>("answers");  // expected start of each answer; empty: none
        const QByteArray image = image_with_version(200, {});
        QByteArray wrong_identity = default_identity;
        // Only the last identity byte differs, and the row computes the check value over the
        // changed identity, so the identity alone can be the reason for the refusal.
        wrong_identity[11] = 0x00;
        QByteArray wrong_check = start_request(image);
        // Bytes 2 to 5 of the start request hold the size, bytes 6 and 7 the check value, so this
        // changes the value's high byte and leaves the size right.
        wrong_check[7] = char(wrong_check[7] ^ 0x01);
        // 200 bytes make packets 0 to 3, so number 4 is the first one past the image.
        QByteArray beyond = packet(image, 4);

        QTest::newRow("boot-in, other identity") << QByteArrayList{boot_in(wrong_identity, check16(wrong_identity))}
                                                  << QByteArrayList{""};
        // The identity is right and one bit of its check value is flipped, the reverse of the row
        // above.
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
        // Packet 2 is left out while the later packet 3 is sent, so the end step has to notice a
        // gap and not just look at the last number.
        QTest::newRow("end with a packet missing")
            << QByteArrayList{boot_in(), start_request(image), packet(image, 0), packet(image, 1), packet(image, 3),
                              plain_step(4)}
            << QByteArrayList{hex("0501"), hex("0502"), hex("0503"), hex("0503"), hex("0503"), ""};
        // The start request is still confirmed, and so are all four packets: the wrong value can
        // only show at the end, when it is compared with the received bytes.
        QTest::newRow("end against another check value")
            << QByteArrayList{boot_in(), wrong_check, packet(image, 0), packet(image, 1), packet(image, 2),
                              packet(image, 3), plain_step(4)}
            << QByteArrayList{hex("0501"), hex("0502"), hex("0503"), hex("0503"), hex("0503"), hex("0503"), ""};
        QTest::newRow("end without start") << QByteArrayList{boot_in(), plain_step(4)} << QByteArrayList{hex("0501"), ""};
        QTest::newRow("reboot without an image keeps the old version")
            << QByteArrayList{boot_in(), plain_step(5), hex("0000")}
            << QByteArrayList{hex("0501"), hex("0505"), hex("014150502E50583330")};
    }

    void refused_update_steps()
    {
        QFETCH(QByteArrayList, requests);
        QFETCH(QByteArrayList, answers);
        QTemporaryDir dir;
        SimLine line({"--save-image", dir.filePath("image.bin")});
        QVERIFY(line.open());
        for (int i = 0; i < requests.size(); ++i) {
            // Silence uses up the whole time limit, so a row that expects none waits 300 ms and
            // not the 2 s granted to a real answer.
            const QByteArray answer = line.client->ask(requests.at(i), answers.at(i).isEmpty() ? 300 : 2000);
            QCOMPARE(answer.left(answers.at(i).size()).toHex(), answers.at(i).toHex());
            // The comparison above cuts the answer to the expected length, which is zero here and
            // would match anything; this one makes sure nothing came.
            if (answers.at(i).isEmpty())
                QCOMPARE(answer, QByteArray());
        }
        // Holds for every row, including those in which all packets were confirmed before the end
        // step was refused.
        QVERIFY(!QFile::exists(dir.filePath("image.bin")));
    }

    // Who answers the identification: the boot loader as the application
    // does, unless it is one that does not know it, or the module is to
    // tell its model to no one.
    void identification_answered_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("answered");
        QTest::newRow("application") << QStringList{} << true;
        QTest::newRow("boot loader") << QStringList{"--start-in-boot"} << true;
        QTest::newRow("boot loader without the question") << QStringList{"--start-in-boot", "--boot-no-model"}
                                                          << false;
        QTest::newRow("application, boot loader without the question") << QStringList{"--boot-no-model"} << true;
        QTest::newRow("no model at all") << QStringList{"--no-model"} << false;
    }

    void identification_answered()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, answered);
        SimLine line(args);
        QVERIFY(line.open());
        // Counts the answers before the marker's echo, so a question answered twice fails as well
        // as one left unanswered.
        QCOMPARE(line.client->answers_to(hex("0D030000")).size(), answered ? 1 : 0);
    }

    // With this option the boot loader runs from the start and is still running after a complete,
    // confirmed update.
    void stay_in_boot()
    {
        SimLine line({"--stay-in-boot"});
        QVERIFY(line.open());
        // 1700 bytes are enough to hold the version block at 1536 to 1599, and they make 27
        // packets, the last one 36 bytes long.
        const QByteArray image = image_with_version(1700, block({"APP.X", "V2", "", "", "QH"}));
        SimClient &client = *line.client;
        QCOMPARE(client.ask(hex("0000")).mid(1, 8), QByteArray("KWQ.BOOT"));
        // The identity is the last 12 bytes of this answer.
        QCOMPARE(client.ask(hex("0002")).right(12), default_identity);
        QCOMPARE(client.ask(hex("0D030000")).mid(3, 11), QByteArray("PX30-RTU-MT"));
        QCOMPARE(client.ask(boot_in()).left(2), hex("0501"));
        QCOMPARE(client.ask(start_request(image)).left(2), hex("0502"));
        for (int number = 0; number < 27; ++number)
            QCOMPARE(client.ask(packet(image, number)).left(2), hex("0503"));
        QCOMPARE(client.ask(plain_step(4)).left(2), hex("0504"));
        QCOMPARE(client.ask(plain_step(5)).left(2), hex("0505"));
        // The image has been confirmed and the reboot too, yet the boot loader answers, not APP.X.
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
        SimLine line({"--no-confirm", QString::number(step)});
        QVERIFY(line.open());
        const QByteArray image = image_with_version(100, {});
        const QByteArrayList requests{boot_in(), start_request(image), packet(image, 0), packet(image, 1),
                                      plain_step(4), plain_step(5)};
        // The step number of each request above, index by index. The 100-byte image takes two
        // packets, hence step 3 twice.
        const QList<int> steps{1, 2, 3, 3, 4, 5};
        for (int i = 0; i < requests.size(); ++i) {
            // Steps before the silent one have to be confirmed as usual; the test ends at the
            // first request of the silent step, for step 3 at packet 0.
            if (steps.at(i) == step) {
                QCOMPARE(line.client->answers_to(requests.at(i)), QByteArrayList());
                // The step was not carried out either: the update cannot go past it.
                return;
            }
            QCOMPARE(line.client->ask(requests.at(i)).left(2), QByteArray(1, 0x05) + char(steps.at(i)));
        }
        // Reached only if no request belonged to the row's step, so a step number missing from the
        // list cannot pass unnoticed.
        QFAIL("the step was confirmed");
    }

    void packet_acknowledge_bytes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("confirms");  // byte 1 of the answers to packets 0 to 4, then a repeat of 2
        QTest::addColumn<bool>("verified");
        QTest::newRow("plain") << QStringList() << hex("030303030303") << true;
        QTest::newRow("ack-fe") << QStringList{"--ack-fe"} << hex("FEFEFEFEFEFE") << true;
        // The count runs over packet requests, repeats included: the third is packet 2 and the
        // sixth is its repeat. Packet 2 is refused both times, so the image stays incomplete.
        QTest::newRow("refuse every 3rd") << QStringList{"--refuse-every", "3"} << hex("030307030307") << false;
        QTest::newRow("refuse every 3rd, own byte")
            << QStringList{"--refuse-every", "3", "--refuse-byte", "0x42"} << hex("030342030342") << false;
        QTest::newRow("refuse every 3rd, repeat stored")
            << QStringList{"--refuse-every", "3", "--ack-fe"} << hex("FEFE07FEFE07") << false;
        // Only the sixth request is refused, the repeat of packet 2. Its first copy was stored
        // already, so the end step still succeeds.
        QTest::newRow("refused repeat keeps the stored packet")
            << QStringList{"--refuse-every", "6"} << hex("030303030307") << true;
    }

    void packet_acknowledge_bytes()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, confirms);
        QFETCH(bool, verified);
        SimLine line(args);
        QVERIFY(line.open());
        const QByteArray image = image_with_version(5 * 64, {});
        QCOMPARE(line.client->ask(boot_in()).left(2), hex("0501"));
        QCOMPARE(line.client->ask(start_request(image)).left(2), hex("0502"));
        const QList<int> numbers{0, 1, 2, 3, 4, 2};
        QByteArray got;
        // Byte 1 is the step number or the byte that stands in for it. A refused packet is
        // answered as well, so there is a byte to read for each of the six requests.
        for (int number : numbers)
            got.append(line.client->ask(packet(image, number)).at(1));
        QCOMPARE(got.toHex(), confirms.toHex());
        // A refused packet is not stored: the end step verifies only when every packet got in.
        QCOMPARE(line.client->ask(plain_step(4), verified ? 2000 : 300).left(2), verified ? hex("0504") : QByteArray());
    }

    // A slow end step: confirmed once, after the delay; meanwhile other
    // requests are answered and a repeated end is ignored. The image is
    // installed once, when the end is confirmed; an end repeated after that
    // is confirmed at once.
    void slow_end_step()
    {
        QTemporaryDir dir;
        const QString saved = dir.filePath("received.bin");
        // The delay of 1.5 s has to outlast the requests made below while the end step is pending.
        SimLine line({"--end-delay", "1.5", "--save-image", saved});
        QVERIFY(line.open());
        const QByteArray image = image_with_version(5 * 64, {});
        SimClient &client = *line.client;
        QCOMPARE(client.ask(boot_in()).left(2), hex("0501"));
        QCOMPARE(client.ask(start_request(image)).left(2), hex("0502"));
        for (int number = 0; number < 5; ++number)
            QCOMPARE(client.ask(packet(image, number)).left(2), hex("0503"));
        // Started before the end step is sent, so the time measured includes the whole delay.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(client.answers_to(plain_step(4)), QByteArrayList());  // not yet
        QCOMPARE(client.ask(hex("0002")).left(1), hex("01"));  // other requests as usual
        QCOMPARE(client.answers_to(plain_step(4)), QByteArrayList());  // a repeat is ignored
        QVERIFY(!QFile::exists(saved));
        QVERIFY(line.sim.wait_for_log("out 05 04", 5000));
        // The limit lies 300 ms below the delay of 1.5 s, which leaves room for timing while a
        // confirmation sent straight away would still fail.
        QVERIFY(clock.elapsed() >= 1200);
        QCOMPARE(line.sim.log_lines("out 05 04").size(), 1);
        QCOMPARE(line.sim.log_lines("note image verified").size(), 1);
        // Of the two end requests so far, the first led to the one confirmation and the one
        // verification, the second only to this note.
        QCOMPARE(line.sim.log_lines("note end repeated, ignored").size(), 1);
        QVERIFY(QFile::exists(saved));
        QCOMPARE(client.ask(plain_step(4)), hex("050400000000"));
        QCOMPARE(line.sim.log_lines("note image verified").size(), 1);
    }

    // A reboot while the end step is still being worked on restarts the
    // module: the image is not installed and no late confirmation follows.
    void reboot_drops_an_unfinished_end_step()
    {
        QTemporaryDir dir;
        const QString saved = dir.filePath("received.bin");
        // Half a second is long enough for the reboot request to arrive before the end step is
        // done.
        SimLine line({"--end-delay", "0.5", "--save-image", saved});
        QVERIFY(line.open());
        const QByteArray image = image_with_version(2 * 64, {});
        SimClient &client = *line.client;
        QCOMPARE(client.ask(boot_in()).left(2), hex("0501"));
        QCOMPARE(client.ask(start_request(image)).left(2), hex("0502"));
        for (int number = 0; number < 2; ++number)
            QCOMPARE(client.ask(packet(image, number)).left(2), hex("0503"));
        QCOMPARE(client.answers_to(plain_step(4)), QByteArrayList());
        // ask returns the first good payload, so a confirmation of the end step sent ahead of the
        // reboot's would fail here.
        QCOMPARE(client.ask(plain_step(5)), hex("050500000000"));
        // The dropped confirmation would have come at the end of the delay;
        // a marker is answered at once, so only waiting past it can show it.
        QCOMPARE(client.take_bodies(1, 1500).size(), 0);
        QVERIFY(!QFile::exists(saved));
        // The note shows that the reboot really met a pending end step; without it, a missing file
        // could have other causes.
        QCOMPARE(line.sim.log_lines("note reboot drops the unfinished end step").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestModSimUpdate)
#include "tst_modsim_update.moc"
