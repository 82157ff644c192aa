#include "ModSim.h"
#include "SilentListener.h"
#include "Wait.h"

#include "app/PickerProbe.h"
#include "link/SerialPortList.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Stands in for the port picker: PickerProbe writes "port_answers" as a
// property, which a plain object takes as a dynamic one.
QString answer(const QObject &picker, const QString &port)
{
    return picker.property("port_answers").toMap().value(port).toString();
}

}  // namespace

class TestPickerProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every kind of port at once, within about the round's limit: modules
    // of two models (model, kind, version, identity), a silent one, one in
    // its boot loader and one whose port is held; each is shown as being
    // asked until its answer comes.
    void answers_every_kind_of_port()
    {
        const QList<QStringList> sims_args = {
            {"--model", "PX30-RTU-MT", "--identity", "0A0000000000000000000001"},
            {"--model", "PX30-8TC", "--identity", "0A0000000000000000000002"},
            {"--silent"},
            {"--start-in-boot", "--identity", "0A0000000000000000000004"},
            {"--silent"},
        };
        std::vector<std::unique_ptr<ModSim>> sims;
        QStringList ports;
        for (const QStringList &args : sims_args) {
            sims.push_back(std::make_unique<ModSim>(args));
            QVERIFY(sims.back()->start());
            ports << sims.back()->device();
        }
        QSerialPort holder;
        holder.setPortName(ports.last());
        QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));

        QObject picker;
        PickerProbe probe(&picker);
        QSignalSpy answered(&probe, &PickerProbe::answered);
        QElapsedTimer clock;
        clock.start();
        probe.ask(ports);
        QVERIFY(probe.running());
        for (const QString &port : ports)
            QCOMPARE(answer(picker, port), PickerProbe::asking_text());
        WAIT_COMPARE(answered.count(), 1, 5000);
        qInfo("the round took %lld ms", clock.elapsed());
        QVERIFY(!probe.running());

        QCOMPARE(answer(picker, ports.at(0)), QString("PX30-RTU-MT · 适配器 · V1.0.0\n0A-00-00-00-00-00-00-00-00-00-00-01"));
        QCOMPARE(answer(picker, ports.at(1)), QString("PX30-8TC · IO模块 · V1.0.0\n0A-00-00-00-00-00-00-00-00-00-00-02"));
        QCOMPARE(answer(picker, ports.at(2)), QString("无应答"));
        QCOMPARE(answer(picker, ports.at(3)), QString("PX30-RTU-MT · 引导程序\n0A-00-00-00-00-00-00-00-00-00-00-04"));
        QCOMPARE(answer(picker, ports.at(4)), QString("被其他程序占用"));
        // Nothing was sent to the held port.
        QVERIFY(!sims.back()->log_lines(QStringLiteral("in ")).size());
    }

    // F5 while a round runs is not lost: those ports are asked after it.
    void asked_during_a_round_asked_after_it()
    {
        ModSim first({"--model", "PX30-RTU-MT"});
        ModSim second({"--model", "PX30-8TC"});
        QVERIFY(first.start());
        QVERIFY(second.start());
        QObject picker;
        PickerProbe probe(&picker);
        QSignalSpy answered(&probe, &PickerProbe::answered);
        probe.ask({first.device()});
        probe.ask({second.device()});
        WAIT_COMPARE(answered.count(), 2, 5000);
        QVERIFY(answer(picker, first.device()).startsWith("PX30-RTU-MT"));
        QVERIFY(answer(picker, second.device()).startsWith("PX30-8TC"));
    }

    // Closing the list ends the round at once and frees the port for the
    // connection; a port the round did not finish says it was not asked.
    void stop_frees_the_port()
    {
        ModSim sim({"--silent"});
        QVERIFY(sim.start());
        QObject picker;
        PickerProbe probe(&picker);
        probe.ask({sim.device()});
        WAIT_VERIFY(sim.log_lines(QStringLiteral("in 00 02")).size() >= 1, 3000);
        probe.stop();
        QVERIFY(!probe.running());
        QVERIFY(SerialPortList::can_open(sim.device()));
        QCOMPARE(answer(picker, sim.device()), PickerProbe::not_asked_text());
    }

    // A device server asked with F5 that never takes the connection cannot
    // hold the round past its limit: its connecting is limited too.
    void silent_device_server_within_the_limit()
    {
        SilentListener server;
        QVERIFY(server.port() > 0);
        ProbeLimit limit;
        limit.total_ms = PickerProbe::total_ms;
        const ProbeResult result = ModuleProbe::probe(QStringLiteral("tcp://127.0.0.1:%1").arg(server.port()),
                                                      ModuleProbe::default_answer_timeout_ms, limit);
        QVERIFY2(result.problem.contains(QLatin1String("within 1 s")), qPrintable(result.problem));
        QCOMPARE(PickerProbe::answer_text(result), QString("无法打开"));
    }

    // A module's own texts cannot reorder or hide what is drawn: control and
    // direction characters are written out as \uXXXX, as on the main menu.
    void module_texts_shown_as_sent()
    {
        ProbeResult result;
        result.identity = QStringLiteral("0A-01");
        result.model = QStringLiteral("PX30-\u202eTM-UTR\x07");
        QCOMPARE(PickerProbe::answer_text(result), QString("PX30-\\u202eTM-UTR\\u0007 · 未知类型\n0A-01"));
    }
};

QTEST_MAIN(TestPickerProbe)
#include "tst_pickerprobe.moc"
