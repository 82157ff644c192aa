// Every wait of the command line ends, and every answer it shows belongs to
// the question it asked: against a module that floods valid identity
// answers while the command line is starved of CPU time, and through a line
// that delays every answer past the answer time.
#include "CliProcess.h"
#include "ModSim.h"
#include "TestImage.h"
#include "Wait.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sched.h>

namespace {

constexpr const char *identity_hex = "0A1B2C3D4E5F60718293A4B5";

// The payload of a valid identity answer: code 0x01, the identity last.
QString identity_answer_hex()
{
    return QStringLiteral("01") + QString(2 * 52, QLatin1Char('0')) + QLatin1String(identity_hex);
}

// The CPUs this test may run on.
QList<int> allowed_cpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QList<int> cpus;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                cpus << cpu;
    }
    return cpus.isEmpty() ? QList<int>{0} : cpus;
}

// Runs `program` with `arguments` on `cpu` at the lowest priority.
void start_starved(QProcess &process, int cpu, const QString &program, const QStringList &arguments)
{
    process.start(QStringLiteral("taskset"),
                  QStringList{"-c", QString::number(cpu), "nice", "-n", "19", program} + arguments);
}

// Keeps `cpu` busy at the usual priority while it lives, so that a program
// started there by start_starved gets a small share of it.
class CpuHog
{
public:
    explicit CpuHog(int cpu)
    {
        m_process.start(QStringLiteral("taskset"),
                        {"-c", QString::number(cpu), "sh", "-c", "while :; do :; done"});
        m_process.waitForStarted();
    }
    ~CpuHog()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

bool pin(QProcess &process, int cpu)
{
    QProcess taskset;
    taskset.setStandardOutputFile(QProcess::nullDevice());
    taskset.start(QStringLiteral("taskset"), {"-pc", QString::number(cpu), QString::number(process.processId())});
    return taskset.waitForFinished() && taskset.exitCode() == 0;
}

QJsonObject json_object(const QString &out)
{
    const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8());
    return document.isArray() ? document.array().first().toObject() : document.object();
}

}  // namespace

class TestCliWaits : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_image_path;

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("taskset").isEmpty() || QStandardPaths::findExecutable("nice").isEmpty())
            QSKIP("taskset and nice are needed to starve the command line");
        m_image_path = test_image::write_in(m_dir, "image.bin", test_image::make(64 * 64));
    }

    void update_through_identity_flood_data()
    {
        QTest::addColumn<int>("signal");  // 0: none
        QTest::addColumn<int>("answer_timeout_ms");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("said");
        // Ten waits of the version query, each ended by its deadline.
        QTest::newRow("its waits end") << 0 << 200 << 9 << "the module still runs its earlier firmware";
        // Thirty seconds of waits left: the stop cuts the query's wait short.
        QTest::newRow("SIGINT") << int(SIGINT) << 3000 << 128 + SIGINT << "the module still runs its earlier firmware";
        QTest::newRow("SIGTERM") << int(SIGTERM) << 3000 << 128 + SIGTERM
                                 << "the module still runs its earlier firmware";
    }

    // The module floods identity answers and answers nothing it is asked;
    // the command line, at the lowest priority on a CPU kept busy, cannot
    // read as fast as they come. Its version query still ends: by its waits with
    // the query's error, or at once on a signal, each with the module's state.
    void update_through_identity_flood()
    {
        QFETCH(int, signal);
        QFETCH(int, answer_timeout_ms);
        QFETCH(int, exit_code);
        QFETCH(QString, said);
        // The module floods from a CPU of its own where there is one.
        const QList<int> cpus = allowed_cpus();
        const int cli_cpu = cpus.first();
        ModSim sim({"--flood", identity_answer_hex(), "--drop-every", "1"});
        QVERIFY(sim.start());
        QVERIFY(pin(sim.process(), cpus.value(1, cli_cpu)));
        const CpuHog hog(cli_cpu);
        QProcess cli;
        start_starved(cli, cli_cpu, cli_program(),
                      {"update", "--port", sim.device(), "--answer-timeout", QString::number(answer_timeout_ms),
                       "--lang", "en", "--verbose", m_image_path});
        QVERIFY(cli.waitForStarted());
        QByteArray early;  // what it said before the signal
        if (signal) {
            // In the version query's wait, which the flood keeps busy.
            QVERIFY(wait_until(
                [&] {
                    early += cli.readAllStandardError();
                    return early.contains("check version");
                },
                20000));
            QTest::qWait(500);
            QCOMPARE(cli.state(), QProcess::Running);
            ::kill(pid_t(cli.processId()), signal);
        }
        // Waits and a stop at most: far below what a hung wait would take.
        CliRun run = finish(cli, 60000);
        run.err.prepend(QString::fromUtf8(early));
        QVERIFY2(run.err != "timed out", "the update did not end");
        QCOMPARE(run.exit_code, exit_code);
        QVERIFY2(run.err.contains(said, Qt::CaseInsensitive), qPrintable(run.err.right(2000)));
        // The answers passed over are counted, not each written out.
        QVERIFY2(run.err.count("passed over") < 400, qPrintable(QString::number(run.err.count("passed over"))));
    }

    void answers_through_a_delaying_line_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("module");
        QTest::addColumn<QString>("application");
        QTest::addColumn<bool>("in_boot_loader");
        const QString application = "APP.PX30 V1.0.0 2026-01-01 HW1.0 QH-PX30";
        const QString boot = "KWQ.BOOT.PX30 V0.9.0 2025-06-01 HW1.0 BL-PX30";
        QTest::newRow("scan, application") << "scan" << QStringList() << application << false;
        QTest::newRow("scan, boot loader") << "scan" << QStringList{"--start-in-boot"} << boot << true;
        QTest::newRow("identify, application") << "identify" << QStringList() << application << false;
        QTest::newRow("identify, boot loader") << "identify" << QStringList{"--start-in-boot"} << QString() << true;
    }

    // Every answer comes 0.6 s after its request, past the answer time of
    // 0.5 s: each question is asked again, and the answer to the first ask
    // comes while the next question waits. No answer is shown as another's.
    void answers_through_a_delaying_line()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, module);
        QFETCH(QString, application);
        QFETCH(bool, in_boot_loader);
        ModSim sim(module + QStringList{"--answer-delay", "0.6"});
        QVERIFY(sim.start());
        QStringList arguments{command, "--port", sim.device(), "--answer-timeout", "500", "--json"};
        if (command == "scan")
            arguments << "--only";
        const CliRun run = run_cli(arguments, CliOptions::limit(60000));
        QCOMPARE(run.exit_code, 0);
        const QJsonObject found = json_object(run.out);
        QCOMPARE(found.value("identity").toString(), QString("0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5"));
        QCOMPARE(found.value("application_version").toString(), application);
        QCOMPARE(found.value("boot_loader_version").toString(),
                 QString("KWQ.BOOT.PX30 V0.9.0 2025-06-01 HW1.0 BL-PX30"));
        QCOMPARE(found.value("in_boot_loader").toBool(), in_boot_loader);
        // The delay made the version query go out again.
        QVERIFY(sim.log_lines("in 00 00").size() >= 2);
    }
};

QTEST_GUILESS_MAIN(TestCliWaits)
#include "tst_cli_waits.moc"
