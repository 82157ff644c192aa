/*
 * Drives ParameterFlow, CalibrationFlow and UpdateFlow by hand, with made-up answers and outcomes
 * in place of a module. Each test starts a flow, feeds it bytes, ticks or an UpdateOutcome, and
 * compares what the calls return with the state the flow then reports. Every test, and every data
 * row, makes its own flow, so nothing carries over between them. Inside a test the order of calls
 * matters, because a flow judges each call by what it was given before.
 */
#include "firmware/UpdateJob.h"
#include "iomodule/CalibrationFlow.h"
#include "iomodule/ParameterCommand.h"
#include "iomodule/ParameterFlow.h"
#include "firmware/FirmwareSnapshot.h"
#include "iomodule/UpdateFlow.h"

#include <QJsonObject>
#include <QtTest>

namespace {
// The full list of eight texts that a save needs; the rows below cut it with mid() to get lists
// that are too short.
const QStringList saved{"192.168.2.100", "0", "255.255.255.0", "100", "192.168.2.1", "200", "3000", "300"};

// Pads with zeros to 66 bytes, so a two-byte head is followed by 64 zeros. The head must not be
// longer than 66 bytes for the length to hold.
QByteArray answer_with(const QByteArray &head)
{
    return head + QByteArray(66 - head.size(), '\0');
}

// A record whose IP address is 10.0.0.7.
StatusRecord record_before()
{
    QByteArray bytes(StatusRecord::size, '\0');
    // The address sits in bytes 60 to 63, first octet first: 0A 00 00 07 reads as 10.0.0.7. Four
    // bytes replace four, so the record keeps its size.
    bytes.replace(60, 4, QByteArray::fromHex("0A000007"));
    return StatusRecord(bytes);
}
}  // namespace

class TestModuleFlows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A command goes out and waits for its result, or is refused on the
    // page without anything sent.
    void parameter_commands_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<bool>("sent");
        QTest::newRow("save") << int(ParameterCommand::Save) << saved << true;
        // Seven of the eight texts: one missing is enough for a refusal.
        QTest::newRow("save of a short list") << int(ParameterCommand::Save) << QStringList(saved.mid(0, 7)) << false;
        QTest::newRow("save of no list") << int(ParameterCommand::Save) << QStringList() << false;
        QTest::newRow("restore, list ignored") << int(ParameterCommand::Restore) << QStringList(saved.mid(0, 2)) << true;
        QTest::newRow("restart") << int(ParameterCommand::Restart) << QStringList() << true;
    }

    void parameter_commands()
    {
        QFETCH(int, type);
        QFETCH(QStringList, parameters);
        QFETCH(bool, sent);
        ParameterFlow flow;
        const ParameterFlow::Command command = flow.request(type, parameters, record_before());
        // A refused request must leave the flow idle, or it would wait for an answer to a command
        // that was never sent.
        QCOMPARE(flow.pending(), sent);
        if (sent) {
            // The expected bytes come from ParameterCommand::build itself, so this proves that the
            // flow passes type and list on unchanged, not that the byte layout is right.
            QCOMPARE(command.bytes.toHex(' '), ParameterCommand::build(type, parameters).toHex(' '));
            QVERIFY(command.refusal.isEmpty());
        } else {
            QVERIFY(command.bytes.isEmpty());
            QCOMPARE(command.refusal, QString("配置失败,请重试!"));
        }
    }

    // The result's text and its log entry: the values before always, the
    // values after only for a save the module took.
    void parameter_results_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("after");
        // The two answers differ only in their second byte, BB or EE, so that byte decides the
        // result.
        const QByteArray accepted = answer_with(QByteArray::fromHex("05BB"));
        const QByteArray refused = answer_with(QByteArray::fromHex("05EE"));
        QTest::newRow("save accepted") << int(ParameterCommand::Save) << accepted << "成功" << "config set" << 0 << true;
        QTest::newRow("save refused") << int(ParameterCommand::Save) << refused << "配置失败,请重试!" << "config set"
                                      << int(UpdateOutcome::refused) << false;
        QTest::newRow("restore") << int(ParameterCommand::Restore) << accepted << "成功" << "config restore" << 0
                                 << false;
        QTest::newRow("restart") << int(ParameterCommand::Restart) << accepted << "成功" << "restart" << 0 << false;
        // One byte only, with no second byte to judge by: it has to count as a refusal.
        QTest::newRow("short answer") << int(ParameterCommand::Restart) << QByteArray("\x05") << "配置失败,请重试!"
                                      << "restart" << int(UpdateOutcome::refused) << false;
    }

    void parameter_results()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QFETCH(QString, action);
        QFETCH(int, result);
        QFETCH(bool, after);
        ParameterFlow flow;
        // The request comes first because the answer doesn't tell which command it belongs to: the
        // same accepted bytes give "config set", "config restore" or "restart" by the type
        // remembered here.
        flow.request(type, saved, record_before());
        const ParameterFlow::Result taken = flow.take_result(answer);
        QVERIFY(!flow.pending());
        QCOMPARE(taken.success, result == 0);
        QCOMPARE(taken.text, text);
        QCOMPARE(taken.entry.action, action);
        QCOMPARE(taken.entry.result, result);
        QCOMPARE(taken.entry.result_text, text);
        // The address comes from the record handed over with the request, so the log shows the
        // state before the command.
        QCOMPARE(taken.entry.before.toObject().value("ip").toString(), QString("10.0.0.7"));
        QCOMPARE(taken.entry.after.isObject(), after);
        if (after)
            QCOMPARE(taken.entry.after.toObject(), ServiceLog::parameter_values(saved));
    }

    // A save the module never answered is logged as such, with the values
    // it found and nothing after.
    void parameter_wait_timed_out()
    {
        ParameterFlow flow;
        StatusRecord record;
        const QStringList values{"10.0.0.9", "0", "255.255.255.0", "100", "10.0.0.1", "200", "3000", "300"};
        flow.request(ParameterCommand::Save, values, record);
        const ServiceLogEntry entry = flow.time_out();
        QVERIFY(!flow.pending());
        QCOMPARE(entry.action, QString("config set"));
        QCOMPARE(entry.result, int(UpdateOutcome::no_answer));
        QCOMPARE(entry.result_text, UpdateOutcome::code_text(UpdateOutcome::no_answer));
        QVERIFY(entry.before.isObject());
        // Either form of an empty JSON value will do; what matters is that no new values are
        // logged as taken.
        QVERIFY(entry.after.isNull() || entry.after.isUndefined());
    }

    void parameter_wait_forgotten()
    {
        ParameterFlow flow;
        // The return value tells whether a command was waiting: false on a fresh flow, true after
        // the request, false again once it is dropped.
        QVERIFY(!flow.forget());
        flow.request(ParameterCommand::Restart, {}, StatusRecord());
        QVERIFY(flow.forget());
        QVERIFY(!flow.pending());
        QVERIFY(!flow.forget());
    }

    // Started again while polling: the start commands come again, and an
    // ending answer to the old run's polls ends nothing until polling.
    void calibration_started_again()
    {
        CalibrationFlow flow;
        flow.start();
        // Three ticks send the start command and the fourth is the first poll, so five ticks are
        // well inside polling.
        for (int tick = 0; tick < 5; ++tick)
            flow.tick();
        QVERIFY(flow.polling());
        flow.start();
        // The same bytes end the run further down; here they come before the new run's first poll
        // and must be passed over.
        QVERIFY(!flow.take_answer(answer_with(QByteArray::fromHex("FC00"))));
        QList<QByteArray> sent;
        // The first two bytes are enough to tell a start command, fc01, from a poll, fc00.
        for (int tick = 0; tick < 4; ++tick)
            sent.append(flow.tick().left(2).toHex());
        QCOMPARE(sent, QList<QByteArray>({"fc01", "fc01", "fc01", "fc00"}));
        QVERIFY(flow.take_answer(answer_with(QByteArray::fromHex("FC00"))));
        QVERIFY(!flow.polling());
    }

    // An attempt count left from an earlier update must not show beside the
    // next update's progress.
    void update_attempt_reset_by_a_new_update()
    {
        UpdateFlow flow;
        flow.start(nullptr);
        // Called for what it leaves behind: progress_text adds attempt 2 of 3 to its percentage
        // from here on.
        flow.stage_text(UpdateJob::stage_new_attempt, 2, 3);
        QCOMPARE(flow.progress_text(5), QString("升级中：5%（第2次，共3次）"));
        UpdateOutcome outcome;
        outcome.code = UpdateOutcome::no_answer;
        outcome.state = UpdateOutcome::ModuleState::boot_loader;
        QVERIFY(flow.finish(outcome).unlock);
        QVERIFY(!flow.running());
        flow.start(nullptr);
        QVERIFY(flow.running());
        // No stage text was given since the second start, so a suffix here could only come from
        // the first update.
        QCOMPARE(flow.progress_text(5), QString("升级中：5%"));
    }

    // Only a refusal for a module whose model is unknown, in its boot
    // loader, waits for the user; confirmed, the same image goes again, and
    // declined, the refusal is what ends the update, asked no more.
    void unknown_model_waits_for_the_user()
    {
        auto image = std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::from_bytes(QByteArray(2000, 'x')));
        UpdateOutcome other_model;
        other_model.code = UpdateOutcome::model_mismatch;
        other_model.found_in_boot_loader = true;
        other_model.model_told = true;
        // Differs from other_model only in model_told, so that flag alone decides whether the user
        // is asked.
        UpdateOutcome unknown = other_model;
        unknown.model_told = false;
        UpdateFlow flow;
        flow.start(image);
        QVERIFY(!flow.asks_first(other_model));
        QVERIFY(flow.asks_first(unknown));
        // Compares the shared pointers, not the contents: a copy with equal bytes would fail.
        QVERIFY(flow.confirmed() == image);
        QVERIFY(flow.running());
        QVERIFY(!flow.confirmed());  // answered once
        // A confirmation doesn't settle later refusals: while the update runs, the same outcome
        // raises the question anew.
        QVERIFY(flow.asks_first(unknown));
        UpdateOutcome refusal;
        // Fills in the refusal that raised the question and returns true only while one is open,
        // which is why the second call below gives false.
        QVERIFY(flow.declined(refusal));
        QCOMPARE(refusal.code, int(UpdateOutcome::model_mismatch));
        QVERIFY(!flow.asks_first(unknown));
        QVERIFY(!flow.declined(refusal));
        QVERIFY(flow.finish(refusal).unlock);
        QVERIFY(!flow.asks_first(unknown));
    }
};

// Sets up a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestModuleFlows)
#include "tst_moduleflows.moc"
