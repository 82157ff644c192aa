// The update job driven as the window and the command line drive it: a real
// engine on a PortSession, the simulated module on a pseudo-terminal, the
// job started with a snapshot and options, its stages and its outcome taken
// from the engine's signals.
#include "ModSim.h"
#include "TestImage.h"
#include "Wait.h"
#include "firmware/FirmwareSnapshot.h"
#include "firmware/UpdateJob.h"
#include "link/PortSession.h"
#include "link/VxPtl.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

class JobRun
{
public:
    explicit JobRun(const QStringList &sim_args) : sim(sim_args) {}

    bool start()
    {
        if (!sim.start())
            return false;
        session = std::make_unique<PortSession>(sim.device());
        if (!session->open())
            return false;
        VxPtl *engine = session->engine();
        engine->set_answer_timeout_ms(300);
        QObject::connect(engine, &VxPtl::update_stage, &context,
                         [this](int stage, int attempt, int) { stages.append({stage, attempt}); });
        QObject::connect(engine, &VxPtl::update_checked, &context,
                         [this](const UpdateOutcome &facts) { checked = facts; });
        QObject::connect(engine, &VxPtl::update_outcome, &context,
                         [this](const UpdateOutcome &ended) { outcome = ended; });
        session->start();
        return true;
    }

    bool run(const QByteArray &image, UpdateJob::Options options)
    {
        session->engine()->start_update_job(
            std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::from_bytes(image)), options);
        return wait_until([this] { return outcome.has_value(); }, 60000);
    }

    QList<int> stages_of_attempt(int attempt) const
    {
        QList<int> found;
        for (const auto &stage : stages)
            if (stage.second == attempt)
                found << stage.first;
        return found;
    }

    ModSim sim;
    std::unique_ptr<PortSession> session;
    QObject context;
    QList<QPair<int, int>> stages;
    std::optional<UpdateOutcome> checked;
    std::optional<UpdateOutcome> outcome;
};

}  // namespace

Q_DECLARE_METATYPE(UpdateOutcome::ModuleState)

class TestUpdateJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A run says what it waits for, step by step, and its outcome carries
    // what it learnt and what it wrote.
    void run_reports_its_stages_and_outcome()
    {
        const QByteArray image = test_image::make(3000);
        JobRun job({});
        QVERIFY(job.start());
        QVERIFY(job.run(image, {}));
        const QList<int> expected{UpdateJob::stage_identity, UpdateJob::stage_version, UpdateJob::stage_model,
                                  UpdateJob::stage_boot_in,  UpdateJob::stage_start,   UpdateJob::stage_packets,
                                  UpdateJob::stage_end,      UpdateJob::stage_reboot,  UpdateJob::stage_run_check};
        QCOMPARE(job.stages_of_attempt(1), expected);
        const UpdateOutcome &outcome = *job.outcome;
        QCOMPARE(outcome.code, 0);
        QCOMPARE(outcome.state, UpdateOutcome::ModuleState::new_image);
        QCOMPARE(outcome.identity, QStringLiteral("0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5"));
        QCOMPARE(outcome.module_model, QByteArray("PX30-RTU-MT"));
        QCOMPARE(outcome.sha256, QCryptographicHash::hash(image, QCryptographicHash::Sha256));
        QVERIFY(job.checked.has_value());
        QVERIFY(job.checked->module_block.startsWith("APP.PX30"));
    }

    // Who may write what, one rule whatever the module runs: the model,
    // told by the module or, for a boot loader that does not tell it,
    // remembered by its identity, must be the image's unless forced; a
    // module whose model is unknown is written only when forced. A boot
    // loader is asked its model once, not ten times.
    void model_rules_data()
    {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QByteArray>("remembered");
        QTest::addColumn<bool>("skip_same_version");
        QTest::addColumn<int>("code");
        QTest::addColumn<UpdateOutcome::ModuleState>("state");
        QTest::addColumn<int>("model_questions");
        using State = UpdateOutcome::ModuleState;
        const QStringList boot{"--start-in-boot"};
        const QStringList silent_boot{"--start-in-boot", "--boot-no-model"};
        const QByteArray none;
        QTest::newRow("other model") << QStringList{"--model", "PX30-8TC"} << false << none << false << 13
                                     << State::earlier_application << 1;
        QTest::newRow("other model, forced") << QStringList{"--model", "PX30-8TC"} << true << none << false << 0
                                             << State::new_image << 1;
        QTest::newRow("application tells no model") << QStringList{"--no-model"} << false << none << false << 12
                                                    << State::earlier_application << 10;
        QTest::newRow("boot loader tells its model") << boot << false << none << false << 0 << State::new_image << 1;
        QTest::newRow("boot loader of another model") << boot + QStringList{"--model", "PX30-8TC"} << false << none
                                                      << false << 13 << State::boot_loader << 1;
        QTest::newRow("boot loader tells no model") << silent_boot << false << none << false << 13
                                                    << State::boot_loader << 1;
        QTest::newRow("boot loader tells no model, forced") << silent_boot << true << none << false << 0
                                                            << State::new_image << 1;
        QTest::newRow("boot loader remembered") << silent_boot << false << QByteArray("PX30-RTU-MT") << false << 0
                                                << State::new_image << 1;
        QTest::newRow("boot loader remembered as another model")
            << silent_boot << false << QByteArray("PX30-8TC") << false << 13 << State::boot_loader << 1;
        QTest::newRow("same version skipped")
            << QStringList{"--app-version", "APP.PX30,V1.1.0,,,QH-PX30"} << false << none << true << 0
            << State::earlier_application << 1;
    }

    void model_rules()
    {
        QFETCH(QStringList, sim);
        QFETCH(bool, force);
        QFETCH(QByteArray, remembered);
        QFETCH(bool, skip_same_version);
        QFETCH(int, code);
        QFETCH(UpdateOutcome::ModuleState, state);
        QFETCH(int, model_questions);
        JobRun job(sim);
        QVERIFY(job.start());
        UpdateJob::Options options;
        options.force = force;
        options.skip_same_version = skip_same_version;
        QString asked_for;
        options.remembered_model = [remembered, &asked_for](const QString &identity) {
            asked_for = identity;
            return remembered;
        };
        QVERIFY(job.run(test_image::make(3000), options));
        QCOMPARE(job.outcome->code, code);
        QCOMPARE(job.outcome->state, state);
        QCOMPARE(job.sim.received("0D 03").size(), model_questions);
        // Only a boot loader that tells no model is looked up, by its identity.
        const bool looked_up = sim.contains("--boot-no-model");
        QCOMPARE(asked_for, looked_up ? job.outcome->identity : QString());
        QCOMPARE(job.outcome->model_remembered, looked_up && !remembered.isEmpty());
        QCOMPARE(job.outcome->model_unknown_in_boot_loader(), looked_up && remembered.isEmpty() && !force);
        // Nothing goes out after a refusal; a boot loader taken is written at
        // once, and only then is that said.
        const bool written = state == UpdateOutcome::ModuleState::new_image;
        QCOMPARE(job.sim.received("04 01").isEmpty(), !written);
        QCOMPARE(job.stages_of_attempt(1).contains(UpdateJob::stage_boot_loader_found),
                 written && sim.contains("--start-in-boot"));
    }

    // A stop asked for before the job starts lets it send no update request.
    void stop_before_the_job_sends_nothing()
    {
        JobRun job({});
        QVERIFY(job.start());
        job.session->engine()->stop_update_job();
        QVERIFY(job.run(test_image::make(3000), {}));
        QCOMPARE(job.outcome->code, int(UpdateOutcome::stopped));
        QCOMPARE(job.outcome->state, UpdateOutcome::ModuleState::earlier_application);
        QVERIFY(job.sim.received("04").isEmpty());
        // The stop was this job's: the next one runs.
        job.outcome.reset();
        QVERIFY(job.run(test_image::make(3000), {}));
        QCOMPARE(job.outcome->code, 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdateJob)
#include "tst_updatejob.moc"
