#include "EngineRecorder.h"
#include "TestImage.h"
#include "Wait.h"
#include "firmware/FirmwareRunCheck.h"
#include "firmware/FirmwareSnapshot.h"
#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "link/VxPtl.h"

#include <QHash>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>

#include <functional>
#include <memory>
#include <optional>

namespace {

QByteArray model_answer()
{
    return QByteArray::fromHex("0E0301") + QByteArray("PX30-RTU-MT");
}

// Answers the engine's requests as a module with odd answers would: the
// script maps each request payload to the payloads sent back (none for a
// request left unanswered). For answers no module simulator gives. The
// identification is answered with the images' model, unless the script is
// to answer it itself.
class ScriptedPeer
{
public:
    using Script = std::function<QList<QByteArray>(const QByteArray &request)>;
    enum class Model { told, scripted };

    // The short default answer time keeps the runs that wait out unanswered
    // requests quick; a run that counts requests of a fully answered
    // exchange needs a generous one, or a loaded machine makes it resend.
    explicit ScriptedPeer(Script script, int answer_timeout_ms = 40, Model model = Model::told)
        : m_script(std::move(script))
        , m_model(model)
    {
        engine->set_answer_timeout_ms(answer_timeout_ms);
        QObject::connect(engine.get(), &VxPtl::msg_frame_push, &m_context,
                         [this](const QByteArray &frame) { on_frame(frame); });
        engine->start();
    }

    ~ScriptedPeer()
    {
        engine->msg_proc_quit();
        engine->wait(5000);
    }

    int requests_starting(const QByteArray &prefix) const
    {
        int count = 0;
        for (const QByteArray &request : requests)
            count += request.startsWith(prefix) ? 1 : 0;
        return count;
    }

    std::unique_ptr<VxPtl> engine = std::make_unique<VxPtl>();
    EngineRecorder recorder{engine.get()};
    QList<QByteArray> requests;

private:
    void on_frame(const QByteArray &frame)
    {
        m_assembler.feed(frame, [this](QByteArray body) {
            if (!frame_check(body))
                return;
            requests.append(body);
            // The answers to one request reach the engine as one chunk, as a
            // module's burst would: handed over one by one, the worker could
            // act on the first before the rest had arrived.
            QByteArray chunk;
            const bool identification = body.startsWith(QByteArray::fromHex("0D03"));
            const QList<QByteArray> answers =
                identification && m_model == Model::told ? QList<QByteArray>{model_answer()} : m_script(body);
            for (const QByteArray &answer : answers)
                chunk += frame_encode(answer);
            if (!chunk.isEmpty())
                engine->msg_receive(chunk);
        });
    }

    Script m_script;
    Model m_model;
    QObject m_context;
    FrameAssembler m_assembler;
};

QByteArray identity_answer()
{
    return QByteArray(1, char(0x01)) + QByteArray(52, '\0') + QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5");
}

QByteArray version_answer()
{
    return QByteArray(1, char(0x01)) + test_image::version_block("APP.PX30", "V1.0.0", "QH-PX30");
}

// What a module that has taken the reboot answers: the image's block.
QByteArray image_version_answer()
{
    return QByteArray(1, char(0x01)) + test_image::application_block();
}

bool is_request(const QByteArray &request, const char *hex_prefix)
{
    return request.startsWith(QByteArray::fromHex(hex_prefix));
}

}  // namespace

class TestUpdateAnswers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString image_path()
    {
        const QString path = m_dir.filePath("image.bin");
        if (!QFileInfo::exists(path))
            test_image::write(path, test_image::make(2000));
        return path;
    }

    // The job's outcome as "finished" or "error N", after the start-up query.
    QString run_update(ScriptedPeer &peer, const QString &path)
    {
        const auto startup_ended = [&peer] {
            return peer.recorder.lines.contains("finished") || !peer.recorder.starting_with("error ").isEmpty();
        };
        if (!wait_until(startup_ended, 10000))
            return "no outcome of the start-up query";
        std::optional<UpdateOutcome> outcome;
        QObject::connect(peer.engine.get(), &VxPtl::update_outcome, this,
                         [&outcome](const UpdateOutcome &ended) { outcome = ended; });
        peer.engine->start_update_job(std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::load(path)), {});
        if (!wait_until([&] { return outcome.has_value(); }, 30000))
            return "no outcome of the update";
        return outcome->succeeded() ? QStringLiteral("finished") : QStringLiteral("error %1").arg(outcome->code);
    }

private Q_SLOTS:
    // A module that never runs the image is known within this.
    void initTestCase() { FirmwareRunCheck::set_limit_ms(2000); }

    // Identity and version answers share their code. An identity answer sent
    // twice (its query went out again while the first answer was on its way)
    // reaches the update job's version query first: it is no version block,
    // and the boot loader's answer after it sends the job, once the boot
    // loader has told its model, straight on to boot-in.
    void late_identity_answer_is_no_version()
    {
        const QByteArray image = test_image::make(2000);
        bool rebooted = false;
        ScriptedPeer peer([&rebooted](const QByteArray &request) -> QList<QByteArray> {
            if (is_request(request, "0002"))
                return {identity_answer(), identity_answer()};
            if (is_request(request, "0000"))
                return {QByteArray(1, char(0x01))
                        + (rebooted ? test_image::application_block() : test_image::boot_loader_block())};
            if (is_request(request, "0405"))
                rebooted = true;
            if (request.size() > 1 && quint8(request.at(0)) == 0x04)
                return {QByteArray::fromHex("05") + request.mid(1, 1)};
            return {};
        }, 2000);
        std::optional<UpdateOutcome> outcome;
        // Taken in this thread: the engine reports from its own.
        QObject::connect(peer.engine.get(), &VxPtl::update_outcome, this,
                         [&outcome](const UpdateOutcome &ended) { outcome = ended; });
        peer.engine->start_update_job(std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::from_bytes(image)),
                                      {});
        WAIT_VERIFY(outcome.has_value(), 20000);
        QCOMPARE(outcome->code, 0);
        QVERIFY(outcome->found_in_boot_loader);
        QVERIFY(outcome->model_told);
        QCOMPARE(peer.requests_starting(QByteArray::fromHex("0D03")), 1);
    }

    void version_query_unanswered()
    {
        ScriptedPeer peer([](const QByteArray &request) -> QList<QByteArray> {
            if (is_request(request, "0002"))
                return {identity_answer()};
            return {};
        });
        QCOMPARE(run_update(peer, image_path()), QStringLiteral("error 9"));
        QCOMPARE(peer.requests_starting(QByteArray::fromHex("0000")), 10);
        QCOMPARE(peer.requests_starting(QByteArray::fromHex("04")), 0);
    }

    // Answers too short to hold what is read from them count as unanswered.
    void short_answers_count_as_unanswered_data()
    {
        QTest::addColumn<QByteArray>("identity");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("identity of 11 bytes") << identity_answer().left(12) << version_answer() << "error 1";
        QTest::newRow("version of 63 bytes") << identity_answer() << version_answer().left(64) << "error 9";
        QTest::newRow("step answer without step byte") << identity_answer() << version_answer() << "error 5";
    }

    void short_answers_count_as_unanswered()
    {
        QFETCH(QByteArray, identity);
        QFETCH(QByteArray, version);
        QFETCH(QString, outcome);
        bool started = false;
        ScriptedPeer peer([&](const QByteArray &request) -> QList<QByteArray> {
            // The start-up query is answered fully, so the run starts.
            if (is_request(request, "0002"))
                return {started ? identity : identity_answer()};
            if (is_request(request, "0000"))
                return {version};
            if (is_request(request, "04"))
                return {QByteArray::fromHex("05")};
            return {};
        });
        WAIT_VERIFY(peer.recorder.lines.contains("finished"), 10000);
        started = true;
        QCOMPARE(run_update(peer, image_path()), outcome);
    }

    // A module that confirms another step than the one asked for is waited
    // past, but not for ever.
    void wrong_step_confirmations_end_the_run()
    {
        ScriptedPeer peer([](const QByteArray &request) -> QList<QByteArray> {
            if (is_request(request, "0002"))
                return {identity_answer()};
            if (is_request(request, "0000"))
                return {version_answer()};
            if (is_request(request, "0401"))
                return {QByteArray::fromHex("0503")};
            return {};
        });
        QCOMPARE(run_update(peer, image_path()), QStringLiteral("error 5"));
        QCOMPARE(peer.requests_starting(QByteArray::fromHex("0402")), 0);
    }

    // A stale confirmation of the previous step is skipped; the right one
    // right after it counts.
    void stale_confirmation_is_skipped()
    {
        bool rebooted = false;
        ScriptedPeer peer([&rebooted](const QByteArray &request) -> QList<QByteArray> {
            if (is_request(request, "0002"))
                return {identity_answer()};
            if (is_request(request, "0000"))
                return {rebooted ? image_version_answer() : version_answer()};
            if (is_request(request, "0405"))
                rebooted = true;
            if (is_request(request, "0402"))
                return {QByteArray::fromHex("0501"), QByteArray::fromHex("0502")};
            if (request.size() > 1 && quint8(request.at(0)) == 0x04)
                return {QByteArray::fromHex("05") + request.mid(1, 1)};
            return {};
        }, 2000);
        QCOMPARE(run_update(peer, image_path()), QStringLiteral("finished"));
        QCOMPARE(peer.requests_starting(QByteArray::fromHex("0402")), 1);
        QCOMPARE(peer.requests_starting(QByteArray::fromHex("0403")), 32);
    }

    // A module that answers ahead: its reply to the start request carries the
    // start confirmation, a confirmation for every packet and the end
    // confirmation, and it answers nothing after. The packets cannot tell,
    // but an end confirmation sent before the end request confirms no image:
    // the run must not report success. (Found by the update fuzz target.)
    // Only the first start request after each boot-in is answered: on a
    // loaded machine the answers can take longer than the short answer
    // time, the start goes out again, and a second batch answering it could
    // arrive after the end request with an end confirmation the run would
    // rightly take for its answer.
    void end_confirmation_sent_ahead_is_no_answer()
    {
        const int packets = 32;  // the 2000-byte image
        bool start_answered = false;
        ScriptedPeer peer([&start_answered](const QByteArray &request) -> QList<QByteArray> {
            if (is_request(request, "0002"))
                return {identity_answer()};
            if (is_request(request, "0000"))
                return {version_answer()};
            if (is_request(request, "0401")) {
                start_answered = false;
                return {QByteArray::fromHex("0501")};
            }
            if (is_request(request, "0402") && !start_answered) {
                start_answered = true;
                QList<QByteArray> answers{QByteArray::fromHex("0502")};
                for (int i = 0; i < packets; ++i)
                    answers.append(QByteArray::fromHex("0503"));
                return answers << QByteArray::fromHex("0504");
            }
            return {};
        });
        QCOMPARE(run_update(peer, image_path()), QStringLiteral("error 8"));
        QCOMPARE(peer.requests_starting(QByteArray::fromHex("0404")), 3 * 11);
    }

    // Every step of a job counts its own unanswered waits: a module that
    // misses several answers of each step, more in all than one step may
    // wait for, is still updated in the first attempt. So are packets, each
    // counting the waits in a row since the last answer.
    void each_step_counts_its_own_waits_data()
    {
        QTest::addColumn<QList<QByteArray>>("missing");
        QTest::addColumn<int>("packets_missing");
        const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
        QTest::newRow("queries") << QList<QByteArray>{hex("0002"), hex("0000"), hex("0D03")} << 0;
        QTest::newRow("confirmations") << QList<QByteArray>{hex("0401"), hex("0402"), hex("0404"), hex("0405")} << 0;
        QTest::newRow("packets") << QList<QByteArray>{} << 3;
    }

    void each_step_counts_its_own_waits()
    {
        QFETCH(QList<QByteArray>, missing);
        QFETCH(int, packets_missing);
        // Five of ten waits per step: a late answer on a loaded machine
        // costs a wait, and five such leave the step its answer.
        const int misses = 5;
        QHash<QByteArray, int> asked;  // each distinct request, e.g. each packet
        bool rebooted = false;
        const auto misses_of = [&](const QByteArray &request) {
            const bool packet = is_request(request, "0403");
            const bool listed = std::any_of(missing.cbegin(), missing.cend(),
                                            [&](const QByteArray &prefix) { return request.startsWith(prefix); });
            const quint32 number = packet ? qFromLittleEndian<quint32>(request.constData() + 66) : 0;
            return listed || (packet && number < quint32(packets_missing)) ? misses : 0;
        };
        ScriptedPeer peer([&](const QByteArray &request) -> QList<QByteArray> {
            if (++asked[request] <= misses_of(request))
                return {};
            if (is_request(request, "0002"))
                return {identity_answer()};
            if (is_request(request, "0000"))
                return {rebooted ? image_version_answer() : version_answer()};
            if (is_request(request, "0D03"))
                return {model_answer()};
            if (is_request(request, "0405"))
                rebooted = true;
            if (request.size() > 1 && quint8(request.at(0)) == 0x04)
                return {QByteArray::fromHex("05") + request.mid(1, 1)};
            return {};
        }, 60, ScriptedPeer::Model::scripted);
        WAIT_VERIFY(peer.recorder.lines.contains("finished"), 10000);
        asked.clear();
        QList<int> stages;
        std::optional<UpdateOutcome> outcome;
        QObject::connect(peer.engine.get(), &VxPtl::update_stage, this,
                         [&stages](int stage, int, int) { stages.append(stage); });
        QObject::connect(peer.engine.get(), &VxPtl::update_outcome, this,
                         [&outcome](const UpdateOutcome &ended) { outcome = ended; });
        peer.engine->start_update_job(
            std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::from_bytes(test_image::make(2000))), {});
        WAIT_VERIFY(outcome.has_value(), 30000);
        QCOMPARE(outcome->code, 0);
        QVERIFY(!stages.contains(UpdateJob::stage_new_attempt));
        for (const QByteArray &prefix : missing)
            QVERIFY2(peer.requests_starting(prefix) > misses, prefix.toHex().constData());
    }

    // Answers to a step that come after its time limit, all at once (the
    // module was busy), reach the retry's identity query. They are no answer
    // to it: the run ends with the code of the step that failed, not with
    // code 1.
    void late_step_answers_before_the_retry_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("boot-in") << 1 << "error 5";
        QTest::newRow("start") << 2 << "error 6";
        QTest::newRow("end") << 4 << "error 8";
    }

    void late_step_answers_before_the_retry()
    {
        QFETCH(int, step);
        QFETCH(QString, outcome);
        const QByteArray late_answer = QByteArray::fromHex("05") + char(step);
        int unanswered = 0;
        bool started = false;
        ScriptedPeer peer([&](const QByteArray &request) -> QList<QByteArray> {
            if (is_request(request, "0002")) {
                QList<QByteArray> answers;
                // The late answers to every request of the step, then the identity.
                for (; started && unanswered > 0; --unanswered)
                    answers.append(late_answer);
                return answers << identity_answer();
            }
            if (is_request(request, "0000"))
                return {version_answer()};
            if (request.size() > 1 && quint8(request.at(0)) == 0x04) {
                if (quint8(request.at(1)) == step) {
                    ++unanswered;
                    return {};
                }
                return {QByteArray::fromHex("05") + request.mid(1, 1)};
            }
            return {};
        });
        WAIT_VERIFY(peer.recorder.lines.contains("finished"), 10000);
        started = true;
        QCOMPARE(run_update(peer, image_path()), outcome);
        QCOMPARE(peer.requests_starting(QByteArray::fromHex("04") + char(step)), 3 * 11);
    }
};

QTEST_GUILESS_MAIN(TestUpdateAnswers)
#include "tst_updateanswers.moc"
