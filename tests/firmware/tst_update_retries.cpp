// The update job against the simulated module when a step fails or the
// module stays in its boot loader: every run ends, retries really retry, and
// success comes only with the image in the module, running.
#include "ModSim.h"
#include "Wait.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareRunCheck.h"
#include "firmware/FirmwareSnapshot.h"
#include "firmware/VersionBlock.h"
#include "link/PortSession.h"
#include "link/VxPtl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Short, so the rows that use up every try end soon; long enough that a
// simulator slowed by the sanitizers on a busy machine answers in time (at
// 100 ms a late boot-in answer was asked for twice).
constexpr int answer_ms = 300;

QByteArray application_image()
{
    QByteArray image(4096, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 13 + 7);
    QByteArray block(VersionBlock::size, '\0');
    block.replace(0, 8, "APP.PX30");
    block.replace(22, 6, "V2.0.0");
    block.replace(52, 7, "QH-PX30");
    image.replace(VersionBlock::image_offset, VersionBlock::size, block);
    image.replace(FirmwareImage::model_name_offset, 12, QByteArray("PX30-RTU-MT\0", 12));
    return image;
}

}  // namespace

class TestUpdateRetries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FirmwareRunCheck::set_limit_ms(2000); }

    void run_ends_truthfully_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("boot_ins");
        QTest::addColumn<bool>("saved");
        // A failed attempt leaves the module in its boot loader; the next
        // attempt must still get to the transfer instead of waiting forever
        // for the application.
        QTest::newRow("start never confirmed") << QStringList{"--no-confirm", "2"} << 6 << 3 << false;
        QTest::newRow("packets never confirmed") << QStringList{"--no-confirm", "3"} << 7 << 3 << false;
        QTest::newRow("end never confirmed") << QStringList{"--no-confirm", "4"} << 8 << 3 << false;
        // A module that only runs its boot loader still receives the image,
        // but does not run it.
        QTest::newRow("stays in boot loader") << QStringList{"--stay-in-boot"} << 15 << 1 << true;
    }

    void run_ends_truthfully()
    {
        QFETCH(QStringList, faults);
        QFETCH(int, error);
        QFETCH(int, boot_ins);
        QFETCH(bool, saved);

        QTemporaryDir dir;
        const QString image_path = dir.filePath("user.bin");
        const QString saved_path = dir.filePath("saved.bin");
        const QByteArray image = application_image();
        QFile file(image_path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
        file.close();

        ModSim sim(faults + QStringList{"--save-image", saved_path});
        QVERIFY(sim.start());
        PortSession session(sim.device());
        QVERIFY(session.open());
        VxPtl *engine = session.engine();
        engine->set_answer_timeout_ms(answer_ms);
        // Outcomes arrive queued in this thread: 0 for success, else the
        // code; the start-up query's first, then the job's.
        QObject receiver;
        QList<int> outcomes;
        connect(engine, &VxPtl::show_firmware_finished, &receiver, [&outcomes] { outcomes.append(0); });
        connect(engine, &VxPtl::show_firmware_err_info, &receiver, [&outcomes](uchar e) { outcomes.append(e); });
        session.start();
        WAIT_COMPARE(outcomes.size(), 1, 10000);
        QCOMPARE(outcomes.at(0), 0);  // the start-up query

        connect(engine, &VxPtl::update_outcome, &receiver,
                [&outcomes](const UpdateOutcome &ended) { outcomes.append(ended.code); });
        engine->start_update_job(std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::load(image_path)), {});
        WAIT_COMPARE(outcomes.size(), 2, 60000);
        QCOMPARE(outcomes.at(1), error);
        QCOMPARE(sim.log_lines("in 04 01").size(), boot_ins);
        QCOMPARE(QFile::exists(saved_path), saved);
        if (saved) {
            QFile written(saved_path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), image);
        }
    }
};

QTEST_GUILESS_MAIN(TestUpdateRetries)
#include "tst_update_retries.moc"
