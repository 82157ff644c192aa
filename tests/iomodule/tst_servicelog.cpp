// The service log file: line format, appends that survive a torn line,
// reading past damaged lines, writers side by side, an unwritable place.

#include "SettingGuard.h"

#include "iomodule/ServiceLog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Only port and result vary, so a test can tell its lines apart by the port. Result 0 gets the
// text of a finished update; any other value, such as 11, gets an error text.
ServiceLogEntry sample(const QString &port = "/dev/ttyUSB0", int result = 0)
{
    ServiceLogEntry entry;
    entry.port = port;
    entry.identity = "0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5";
    entry.model = "PX30-RTU-MT";
    entry.action = "update";
    entry.before = QJsonObject{{"version", "APP V1"}};
    entry.after = QJsonObject{{"version", "APP V2"}};
    entry.result = result;
    entry.result_text = result == 0 ? "update finished" : "通讯口异常!";
    return entry;
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY here leaves only this helper, not the test that called it, though the test is
// marked as failed. The file closes on return, so the bytes are written out before the caller
// reads them.
void write_all(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

// QtTest runs each private slot as one test. A slot whose name ends in _data fills a table, and
// the slot without that ending runs once per row.
class TestServiceLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void line_holds_every_field()
    {
        // A fixed offset of 3600 seconds keeps the expected text independent of the machine's time
        // zone. It shows as +01:00, and the 89 milliseconds are padded to .089.
        const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::OffsetFromUTC, 3600);
        const QJsonObject line = QJsonDocument::fromJson(ServiceLog::line(sample(), time, "orvanetools-cli")).object();
        QCOMPARE(line.value("time").toString(), QString("2026-03-04T05:06:07.089+01:00"));
        QCOMPARE(line.value("program").toString(), QString("orvanetools-cli"));
        QCOMPARE(line.value("port").toString(), QString("/dev/ttyUSB0"));
        QCOMPARE(line.value("identity").toString(), QString("0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5"));
        QCOMPARE(line.value("model").toString(), QString("PX30-RTU-MT"));
        QCOMPARE(line.value("action").toString(), QString("update"));
        QCOMPARE(line.value("before").toObject().value("version").toString(), QString("APP V1"));
        QCOMPARE(line.value("after").toObject().value("version").toString(), QString("APP V2"));
        QCOMPARE(line.value("result").toInt(), 0);
        QCOMPARE(line.value("result_text").toString(), QString("update finished"));
    }

    void appends_in_a_new_directory()
    {
        QTemporaryDir dir;
        // Neither state nor orvanetools exists yet in the temporary directory, so the first append
        // has to create both levels.
        const QString path = dir.filePath("state/orvanetools/service.jsonl");
        ServiceLog log(path);
        QVERIFY(log.append(sample("A")));
        QVERIFY(log.append(sample("B", 11)));
        const QByteArray bytes = read_all(path);
        QCOMPARE(bytes.count('\n'), 2);
        QVERIFY(bytes.endsWith('\n'));
        const ServiceLog::Reading reading = ServiceLog::read(path);
        QCOMPARE(reading.entries.size(), 2);
        QCOMPARE(reading.entries.at(0).value("port").toString(), QString("A"));
        QCOMPARE(reading.entries.at(1).value("result").toInt(), 11);
        QVERIFY(reading.notes.isEmpty());
    }

    // A line cut short by a crash must not swallow the next good one.
    void torn_line_is_closed_before_the_next()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("service.jsonl");
        write_all(path, ServiceLog::line(sample("A"), QDateTime::currentDateTime(), "x") + "\n{\"time\":\"2026-");
        QVERIFY(ServiceLog(path).append(sample("C")));
        const ServiceLog::Reading reading = ServiceLog::read(path);
        QCOMPARE(reading.entries.size(), 2);
        QCOMPARE(reading.entries.at(1).value("port").toString(), QString("C"));
        QCOMPARE(reading.notes.size(), 1);
        QVERIFY2(reading.notes.first().startsWith("line 2 skipped"), qPrintable(reading.notes.first()));
    }

    void damaged_lines_are_skipped_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("torn json") << QByteArray("{\"port\":\"X\",");
        QTest::newRow("not an object") << QByteArray("[1,2,3]");
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end: 3 escaped bytes and 7 letters make 10.
        QTest::newRow("binary") << QByteArray("\x00\xff\x80garbage", 10);
        QTest::newRow("overlong") << QByteArray(ServiceLog::max_line_bytes + 10, 'x');
    }

    void damaged_lines_are_skipped()
    {
        QFETCH(QByteArray, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath("service.jsonl");
        const QDateTime now = QDateTime::currentDateTime();
        write_all(path, ServiceLog::line(sample("A"), now, "x") + "\n" + damage + "\n\n" +
                            ServiceLog::line(sample("B"), now, "x") + "\n");
        const ServiceLog::Reading reading = ServiceLog::read(path);
        QCOMPARE(reading.entries.size(), 2);
        QCOMPARE(reading.entries.at(0).value("port").toString(), QString("A"));
        QCOMPARE(reading.entries.at(1).value("port").toString(), QString("B"));
        QCOMPARE(reading.notes.size(), 1);
        QVERIFY(reading.notes.first().startsWith("line 2 skipped"));
        QVERIFY(reading.error.isEmpty());
    }

    void missing_file_reads_empty()
    {
        QTemporaryDir dir;
        const ServiceLog::Reading reading = ServiceLog::read(dir.filePath("none.jsonl"));
        // A log that was never written counts as an empty one, not as a failed read.
        QVERIFY(reading.entries.isEmpty());
        QVERIFY(reading.notes.isEmpty());
        QVERIFY(reading.error.isEmpty());
    }

    // A log that cannot be written warns once and leaves everything else alone.
    void unwritable_place_warns_once()
    {
        QTemporaryDir dir;
        write_all(dir.filePath("file"), "not a directory");
        // The path leads through a regular file, so the directory cannot be made whatever rights
        // the test runs with; taking away write permission would not stop root.
        ServiceLog log(dir.filePath("file/service.jsonl"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("service log .* cannot be written"));
        QVERIFY(!log.append(sample()));
        QVERIFY(!log.append(sample()));  // no second warning: an unexpected one fails the test
    }

    void empty_path_writes_nothing()
    {
        // An empty path turns the log off: append has nothing to write and still reports success.
        QVERIFY(ServiceLog(QString()).append(sample()));
    }

    void default_place_follows_xdg_state_home()
    {
        {
            const SettingGuard state_home = SettingGuard::environment("XDG_STATE_HOME", "/somewhere/state");
            QCOMPARE(ServiceLog::default_path(), QString("/somewhere/state/orvanetools/service.jsonl"));
        }
        const SettingGuard state_home = SettingGuard::environment("XDG_STATE_HOME", "relative/state");
        // Not absolute: ignored.
        QCOMPARE(ServiceLog::default_path(), QDir::homePath() + "/.local/state/orvanetools/service.jsonl");
    }

    // Threads of one program (the ports of a parallel update) write whole lines.
    void writers_side_by_side_keep_lines_whole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("service.jsonl");
        ServiceLog log(path);
        constexpr int writers = 8;
        constexpr int lines_each = 50;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int w = 0; w < writers; ++w) {
            // The lambda takes the log by reference, so the threads share one object that must
            // outlive them, and w by value, because the loop goes on changing it while threads
            // already run.
            threads.emplace_back(QThread::create([&log, w] {
                for (int i = 0; i < lines_each; ++i)
                    log.append(sample(QString("port%1").arg(w), i));
            }));
            threads.back()->start();
        }
        for (const auto &thread : threads)
            QVERIFY(thread->wait(30000));
        const ServiceLog::Reading reading = ServiceLog::read(path);
        QVERIFY(reading.notes.isEmpty());
        // All 8 * 50 = 400 entries have to come back. Together with the empty notes this shows
        // that no line was lost or mixed with another.
        QCOMPARE(reading.entries.size(), writers * lines_each);
    }

    void parameter_values_keys()
    {
        // The texts are taken by position, in the order that parameter_texts() of the status
        // record gives them: address, DI, mask, DO, gateway, AI, keep time, AO. All eight differ,
        // so a swapped pair shows up.
        const QJsonObject values = ServiceLog::parameter_values(
            {"192.168.2.100", "0", "255.255.255.0", "100", "192.168.2.1", "200", "3000", "300"});
        QCOMPARE(values.value("ip").toString(), QString("192.168.2.100"));
        QCOMPARE(values.value("mask").toString(), QString("255.255.255.0"));
        QCOMPARE(values.value("gateway").toString(), QString("192.168.2.1"));
        QCOMPARE(values.value("di_base").toInt(), 0);
        QCOMPARE(values.value("do_base").toInt(), 100);
        QCOMPARE(values.value("ai_base").toInt(), 200);
        QCOMPARE(values.value("keep_time").toInt(), 3000);
        QCOMPARE(values.value("ao_base").toInt(), 300);
    }
};

// Runs the tests on a core application, without a display.
QTEST_GUILESS_MAIN(TestServiceLog)
#include "tst_servicelog.moc"
