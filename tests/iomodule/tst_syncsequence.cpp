#include "iomodule/SyncSequence.h"

#include <QtTest>

// Lets the two enums travel through the QVariant columns of the test tables. The macro has to
// stand outside any namespace and before the first use of the types.
Q_DECLARE_METATYPE(SyncSequence::State)
Q_DECLARE_METATYPE(SyncSequence::Offer)

namespace {
using State = SyncSequence::State;
using Offer = SyncSequence::Offer;

// Builds a 64-byte block with zero-padded texts at fixed offsets. The first text may take 22 bytes
// and the version 9 (22 to 30); a longer version would be partly overwritten by the date at 31.
QByteArray version_block(const QByteArray &first_text, const QByteArray &version)
{
    QByteArray block(64, '\0');
    block.replace(0, first_text.size(), first_text);
    block.replace(22, version.size(), version);
    block.replace(31, 10, "2026-01-01");
    block.replace(43, 5, "HW1.0");
    block.replace(52, 7, "QH-PX30");
    return block;
}

// The blocks differ only in first text and version. Both arrive through on_info_answer(), which is
// not told what was asked, so the sequence has to recognise the sender from the block itself.
const QByteArray application_block = version_block("APP.PX30", "V1.0.0");
const QByteArray boot_block = version_block("KWQ.BOOT.PX30", "BOOT1.0");

// The answer to a status chunk request: the record's bytes 0x5A.
QByteArray chunk_answer(const QByteArray &request)
{
    // Starting from the request keeps code, count and sequence matching what was asked. Only the
    // flag in byte 1 and the data from byte 6 on are changed, so the size stays the same.
    QByteArray answer = request;
    answer[1] = 1;
    answer.replace(6, quint8(request.at(4)), QByteArray(quint8(request.at(4)), 'Z'));
    return answer;
}

// The engine's identity answer: an empty first text, the identity last.
const QByteArray identity_answer = QByteArray(52, '\0') + QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5");

// Feeds one answer named by `token`: "model:NAME" (identification answer),
// "app" or "boot" (a version block), "identity" (the engine's identity
// answer), "chunk" (the chunk asked for next); "-" feeds nothing.
SyncSequence::Learnt feed(SyncSequence &sequence, const QString &token)
{
    if (token == "-")
        return SyncSequence::Learnt();
    if (token == "identity")
        return sequence.on_info_answer(identity_answer);
    if (token.startsWith("model:")) {
        QByteArray answer = QByteArray::fromHex("0301") + token.mid(6).toLatin1();
        answer.append(QByteArray(66 - answer.size(), '\0'));
        return sequence.on_common_answer(answer);
    }
    if (token == "chunk")
        return sequence.on_common_answer(chunk_answer(sequence.status().next_request()));
    return sequence.on_info_answer(token == "boot" ? boot_block : application_block);
}

// A sequence led through `path`, with a tick before each answer as the timer
// would give it.
void lead(SyncSequence &sequence, const QStringList &path)
{
    for (const QString &token : path) {
        sequence.tick();
        feed(sequence, token);
    }
}
// Plays `events` as they come: "tick" is a tick of the timer, every other
// token an answer fed without one.
void play(SyncSequence &sequence, const QStringList &events)
{
    for (const QString &event : events) {
        if (event == "tick")
            sequence.tick();
        else
            feed(sequence, event);
    }
}
}  // namespace

class TestSyncSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What a tick sends in each state.
    void requests_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QByteArray>("common");  // hex, first bytes
        QTest::addColumn<QByteArray>("query");   // hex
        QTest::addColumn<bool>("finished");
        QTest::newRow("identification") << QStringList() << QByteArray("030000") << QByteArray() << false;
        QTest::newRow("boot info") << QStringList({"model:PX30-8TC"}) << QByteArray() << QByteArray("01") << false;
        QTest::newRow("application info")
            << QStringList({"model:PX30-8TC", "boot"}) << QByteArray() << QByteArray("00") << false;
        // Chunk request: received 0, 60 bytes asked, sequence 0.
        QTest::newRow("status download") << QStringList({"model:PX30-RTU-MT", "boot", "app"})
                                         << QByteArray("040000003c00") << QByteArray() << false;
        QTest::newRow("complete") << QStringList({"model:PX30-8TC", "boot", "app"}) << QByteArray() << QByteArray()
                                  << true;
    }

    void requests()
    {
        QFETCH(QStringList, path);
        QFETCH(QByteArray, common);
        QFETCH(QByteArray, query);
        QFETCH(bool, finished);
        SyncSequence sequence;
        lead(sequence, path);
        const SyncSequence::Requests requests = sequence.tick();
        // Two hex digits stand for one byte: "030000" compares the first 3 bytes and
        // "040000003c00" the first 6.
        QCOMPARE(requests.common.left(common.size() / 2).toHex(), common);
        if (requests.common.size() > 3)
            QCOMPARE(requests.common.size(), 66);
        QCOMPARE(requests.query.toHex(), query);
        QCOMPARE(requests.finished, finished);
    }

    // What each answer does in each state: where the sequence goes, and
    // what the window is to show.
    void answers_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<State>("state");
        QTest::addColumn<Offer>("offer");
        QTest::addColumn<bool>("offer_decided");
        QTest::addColumn<bool>("line_changed");
        QTest::addColumn<int>("tick_ms");
        const QStringList none;
        QTest::newRow("adapter identified") << none << "model:PX30-RTU-MT" << State::boot_info
                                            << Offer::adapter_functions << true << true << 200;
        QTest::newRow("io module identified")
            << none << "model:PX30-8TC" << State::boot_info << Offer::calibration << true << true << 0;
        QTest::newRow("unknown model identified")
            << none << "model:PX30-16DI" << State::boot_info << Offer::update_only << true << true << 0;
        // The fourth identification tick asks which firmware runs.
        const QStringList to_probe{"-", "-", "-"};
        QTest::newRow("boot loader answers the probe")
            << to_probe << "boot" << State::boot_info << Offer::update_only << true << true << 0;
        QTest::newRow("application answers the probe: waited past")
            << to_probe << "app" << State::identification << Offer::update_only << false << false << 0;
        QTest::newRow("boot loader block nobody asked for: passed over")
            << none << "boot" << State::identification << Offer::update_only << false << false << 0;
        QTest::newRow("boot info") << QStringList({"model:PX30-8TC"}) << "boot" << State::application_info
                                   << Offer::calibration << false << false << 0;
        QTest::newRow("model answer late at boot info: ignored") << QStringList({"model:PX30-8TC"})
                                                                  << "model:PX30-8TC" << State::boot_info
                                                                  << Offer::calibration << false << false << 0;
        QTest::newRow("application info, io module") << QStringList({"model:PX30-8TC", "boot"}) << "app"
                                                     << State::complete << Offer::calibration << false << false << 0;
        QTest::newRow("application info, adapter")
            << QStringList({"model:PX30-RTU-MT", "boot"}) << "app" << State::status_download
            << Offer::adapter_functions << false << false << 0;
        // A boot loader that told its model has no status to give.
        QTest::newRow("boot loader answers for the application")
            << QStringList({"model:PX30-RTU-MT", "boot"}) << "boot" << State::complete
            << Offer::update_only << true << true << 0;
        QTest::newRow("status chunk") << QStringList({"model:PX30-RTU-MT", "boot", "app"}) << "chunk"
                                      << State::status_download << Offer::adapter_functions << false << false << 0;
        QTest::newRow("version block during download: ignored")
            << QStringList({"model:PX30-RTU-MT", "boot", "app"}) << "app" << State::status_download
            << Offer::adapter_functions << false << false << 0;
    }

    void answers()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, answer);
        QFETCH(State, state);
        QFETCH(Offer, offer);
        QFETCH(bool, offer_decided);
        QFETCH(bool, line_changed);
        QFETCH(int, tick_ms);
        SyncSequence sequence;
        lead(sequence, path);
        // The tick that lead() leaves out after its last answer: the request of the current state
        // goes out before the answer under test comes in.
        sequence.tick();
        const SyncSequence::Learnt learnt = feed(sequence, answer);
        QCOMPARE(sequence.state(), state);
        QCOMPARE(sequence.offer(), offer);
        QCOMPARE(learnt.offer_decided, offer_decided);
        QCOMPARE(learnt.model_line_changed, line_changed);
        QCOMPARE(learnt.tick_ms, tick_ms);
    }

    void versions_and_boot_loader()
    {
        SyncSequence sequence;
        lead(sequence, {"model:PX30-8TC", "boot", "app"});
        // Has to come before the values are read through the pointer operator, since a failed
        // QVERIFY leaves the test.
        QVERIFY(sequence.versions().boot_loader);
        // The rows are version, date and hardware; the block's first text and the name at offset
        // 52 are not among them.
        QCOMPARE(sequence.versions().boot_loader->rows(), QStringList({"BOOT1.0", "2026-01-01", "HW1.0"}));
        QCOMPARE(sequence.versions().application->rows(), QStringList({"V1.0.0", "2026-01-01", "HW1.0"}));
        QVERIFY(!sequence.boot_loader_runs());

        // Found in its boot loader on a restart: no application version, the
        // model stays.
        sequence.restart();
        QVERIFY(!sequence.versions().boot_loader && !sequence.versions().application);
        // The second "boot" answers the question for the application, which tells the sequence
        // that the boot loader is what runs.
        lead(sequence, {"model:PX30-8TC", "boot", "boot"});
        QVERIFY(sequence.boot_loader_runs());
        QVERIFY(!sequence.versions().application);
        QCOMPARE(sequence.model(), QString("PX30-8TC"));
    }

    // Five chunks of 60, 60, 60, 60 and 44 bytes; the tick after the last
    // only moves on, the next one ends the sequence.
    void adapter_reads_the_record()
    {
        SyncSequence sequence;
        lead(sequence, {"model:PX30-RTU-MT", "boot", "app"});
        QList<int> counts;
        for (int chunk = 0; chunk < 5; ++chunk) {
            const QByteArray request = sequence.tick().common;
            QCOMPARE(quint8(request.at(5)), quint8(chunk));
            counts.append(quint8(request.at(4)));
            // The answer is made from the very request this tick sent, so its count and sequence
            // fit by construction.
            sequence.on_common_answer(chunk_answer(request));
        }
        QCOMPARE(counts, QList<int>({60, 60, 60, 60, 44}));
        QVERIFY(sequence.status().complete());
        const SyncSequence::Requests moving_on = sequence.tick();
        QVERIFY(moving_on.common.isEmpty() && !moving_on.finished);
        QVERIFY(sequence.complete());
        QVERIFY(sequence.tick().finished);
    }

    // A restart reads everything again but keeps the model: its answer only
    // moves on, and nothing is decided again. Only a restart counts as
    // running, until its end.
    void restart_keeps_the_model()
    {
        SyncSequence sequence;
        QVERIFY(!sequence.running());
        lead(sequence, {"model:PX30-RTU-MT", "boot", "app"});
        // Each turn ticks first and feeds afterwards. The tick after the fifth chunk only moves on
        // and is not finished yet, so one chunk too many is fed before the next tick ends the
        // loop.
        while (!sequence.tick().finished)
            feed(sequence, "chunk");
        QCOMPARE(sequence.restart(), SyncSequence::restart_tick_ms);
        QVERIFY(sequence.running());
        QCOMPARE(sequence.state(), State::identification);
        QCOMPARE(sequence.status().received(), 0);
        sequence.tick();
        // A different model name is given on purpose: if the answer were evaluated again, model
        // and offer would change from the adapter to an IO module.
        const SyncSequence::Learnt learnt = feed(sequence, "model:PX30-8TC");
        QVERIFY(!learnt.offer_decided && !learnt.model_line_changed && learnt.tick_ms == 0);
        QCOMPARE(sequence.model(), QString("PX30-RTU-MT"));
        QCOMPARE(sequence.offer(), Offer::adapter_functions);
        lead(sequence, {"boot", "app"});
        QCOMPARE(sequence.state(), State::status_download);
        while (!sequence.tick().finished)
            feed(sequence, "chunk");
        QVERIFY(!sequence.running());
    }

    // Unanswered identification ticks ask which firmware runs at the 4th,
    // 7th, 10th... tick.
    void boot_probe_schedule()
    {
        SyncSequence sequence;
        QList<int> probes;
        for (int tick = 1; tick <= 10; ++tick) {
            // No answer is ever fed, so the sequence stays in identification. The first probe
            // waits for three ticks without one, and each later probe comes three ticks after the
            // last.
            if (!sequence.tick().query.isEmpty())
                probes.append(tick);
        }
        QCOMPARE(probes, QList<int>({4, 7, 10}));
    }

    void late_answers_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("application");  // version text 2, or "-" for none
        QTest::addColumn<QString>("boot_loader");
        QTest::addColumn<bool>("boot_loader_runs");
        const QStringList identified{"tick", "model:PX30-8TC"};
        // The boot loader's version asked three times before its answer came:
        // two of its answers are still on their way.
        const QStringList boot_asked_thrice = identified + QStringList{"tick", "tick", "tick", "boot"};
        QTest::newRow("application's probe answer after the model answer")
            << QStringList{"tick", "tick", "tick", "tick", "model:PX30-8TC", "tick", "app", "boot"}
            << State::application_info << "-" << "BOOT1.0" << false;
        QTest::newRow("application block at boot info: no boot loader's")
            << identified + QStringList{"tick", "app", "boot"} << State::application_info << "-" << "BOOT1.0" << false;
        QTest::newRow("identity answer at boot info")
            << identified + QStringList{"tick", "identity", "boot"} << State::application_info << "-" << "BOOT1.0"
            << false;
        QTest::newRow("identity answer at application info")
            << identified + QStringList{"tick", "boot", "tick", "identity", "app"} << State::complete << "V1.0.0"
            << "BOOT1.0" << false;
        QTest::newRow("late boot loader blocks at application info")
            << boot_asked_thrice + QStringList{"tick", "boot", "boot", "app"} << State::complete << "V1.0.0"
            << "BOOT1.0" << false;
        QTest::newRow("late boot loader blocks, then the boot loader answers")
            << boot_asked_thrice + QStringList{"tick", "boot", "boot", "boot"} << State::complete << "-" << "BOOT1.0"
            << true;
        // Taken by their order: a late answer lost on the way costs the
        // next question one answer, which its next tick asks again.
        QTest::newRow("late answer lost: one answer passed over")
            << identified + QStringList{"tick", "tick", "boot", "tick", "boot"} << State::application_info << "-"
            << "BOOT1.0" << false;
        QTest::newRow("late answer lost: the next ask is taken")
            << identified + QStringList{"tick", "tick", "boot", "tick", "boot", "tick", "boot"} << State::complete
            << "-" << "BOOT1.0" << true;
        QTest::newRow("restart: answers of the sequence before are late")
            << QStringList{"restart", "tick", "model:PX30-8TC", "tick", "app", "boot"} << State::application_info << "-"
            << "BOOT1.0" << false;
    }

    // Answers that come late, after their query went out again, or that
    // answer no query of the step: none is shown as another's.
    void late_answers()
    {
        QFETCH(QStringList, events);
        QFETCH(State, state);
        QFETCH(QString, application);
        QFETCH(QString, boot_loader);
        QFETCH(bool, boot_loader_runs);
        SyncSequence sequence;
        if (events.first() == "restart") {
            // A first sequence whose application query went out twice.
            lead(sequence, {"model:PX30-8TC", "boot"});
            sequence.tick();
            sequence.restart();
            events.removeFirst();
        }
        play(sequence, events);
        QCOMPARE(sequence.state(), state);
        const auto text = [](const std::optional<ModuleVersions::Texts> &texts) {
            return texts ? texts->version : QStringLiteral("-");
        };
        QCOMPARE(text(sequence.versions().application), application);
        QCOMPARE(text(sequence.versions().boot_loader), boot_loader);
        QCOMPARE(sequence.boot_loader_runs(), boot_loader_runs);
    }
};

// The sequence needs no window, so a core application is enough to run these tests.
QTEST_GUILESS_MAIN(TestSyncSequence)
#include "tst_syncsequence.moc"
