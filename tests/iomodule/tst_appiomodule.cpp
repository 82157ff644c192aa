/*
 * Tests the module logic and the calibration run without a device or the program's main window.
 * Fixture joins an AppIoModule to QML objects and answers requests from inside the signal that
 * carries them, so a tick's effect is complete when on_app_workhandle returns. Tests call the
 * ticks by hand, emit page signals through invokeMethod, then compare the recorded requests, the
 * functions called on the page and, in some cases, the service log. The calibration tests that
 * wait for a timer let the event loop run. main registers the QML types before either test class
 * starts.
 */
#include "PageStandIns.h"
#include "Wait.h"

#include "iomodule/AppIoModule.h"
#include "iomodule/PageCalibration.h"
#include "iomodule/ParameterCommand.h"
#include "items/ItemText.h"
#include "iomodule/PageRules.h"
#include "items/UsrItems.h"

#include "firmware/FirmwareUpdate.h"
#include "firmware/UpdateJob.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Pads a head with zeros to the 66 bytes of a full answer: a two-byte head such as 05 BB gets 64
// zeros. The calibration tests show that length matters, since an answer cut to 10 bytes is not
// taken as an end.
QByteArray answer_with(const QByteArray &head)
{
    return head + QByteArray(66 - head.size(), '\0');
}

// The model text starts at byte 2, after 03 01, and the zero padding ends it.
QByteArray identification_answer(const QByteArray &model)
{
    return answer_with(QByteArray::fromHex("0301") + model);
}

// Lays the texts at fixed offsets in 64 zero bytes. The version has the 9 bytes from 22 to 30: the
// date is written afterwards at 31 and would overwrite the tail of a longer version. Each replace
// covers as many bytes as it inserts, so the block keeps its size and the offsets stay valid.
QByteArray version_block(const QByteArray &version)
{
    QByteArray block(64, '\0');
    block.replace(0, 8, "APP.PX30");
    block.replace(22, version.size(), version);
    block.replace(31, 10, "2026-01-01");
    block.replace(43, 5, "HW1.0");
    block.replace(52, 7, "QH-PX30");
    return block;
}

// An application image of 4 KiB: the version block at 1536, the model at 1664.
QByteArray application_image(const QByteArray &model, const QByteArray &version = "V2.0.0")
{
    QByteArray image(4096, '\0');
    image.replace(1536, 64, version_block(version));
    image.replace(1664, model.size(), model);
    return image;
}

// Gives the path of the written file, or an empty string when opening or writing failed. The QFile
// closes on return, which flushes the content before a test hands the path to the module logic.
QString write_file(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return file.fileName();
}

// A boot loader's block begins "KWQ.BOOT".
QByteArray boot_block(const QByteArray &version = "V0.9.0")
{
    QByteArray block = version_block(version);
    block.replace(0, 13, "KWQ.BOOT.PX30");
    return block;
}

// Serves one piece of the record as the request asks: bytes 2 and 3 are the offset, low byte
// first, and byte 4 is the count. The answer repeats request bytes 2 to 5 and carries the data
// from byte 6 on, so 66 bytes leave room for 60 of data, and a record of 284 bytes needs five
// answers.
QByteArray chunk_answer(const QByteArray &request, const QByteArray &record)
{
    // The casts keep bytes from 0x80 up positive where char is signed: offset 240 arrives as F0
    // 00, and without the cast F0 would count as -16.
    const int offset = quint8(request.at(2)) | (quint8(request.at(3)) << 8);
    const int count = quint8(request.at(4));
    QByteArray answer = answer_with(QByteArray::fromHex("0401") + request.mid(2, 4));
    // The range has to lie within the record. Past its end mid() gives fewer than count bytes, and
    // the replace would then shorten the answer below 66.
    answer.replace(6, count, record.mid(offset, count));
    return answer;
}

// A record whose IP is 10.0.0.<n> and whose run time is n seconds.
QByteArray record_for(int n)
{
    // Distinct values of n give distinct records, so a test can tell a fresh read from an old one:
    // record_for(3) shows the address 10.0.0.3. Byte 0 is the low byte of the run time, and the
    // address lies at 60 to 63 in reading order.
    QByteArray record(284, '\0');
    record[0] = char(n);
    record.replace(60, 4, QByteArray::fromHex("0A000000"));
    record[63] = char(n);
    record[80] = 4;
    return record;
}
}  // namespace

// The module logic in a stand-in window, with a scripted module that answers
// every request at once.
class Fixture : public QObject
{
    Q_OBJECT

public:
    // Builds the window first, since the module takes it as parent and works on the objects inside
    // it. The model is what the scripted module will tell when asked; the module logic does not
    // get it here.
    explicit Fixture(const QByteArray &model, QObject *parent = nullptr)
        : QObject(parent), m_model(model)
    {
        m_window.reset(stand_in::create(m_engine, stand_in::window));
        menu = m_window->findChild<QObject *>("ui_pagemainmenu");
        // Two objects in the window bear this name. Asking for the type ItemText picks the one
        // inside the menu, and the search among direct children below picks the other, which has
        // to stay untouched.
        type_line = m_window->findChild<ItemText *>("ui_moduletype");
        decoy_type_line = m_window->findChild<QObject *>("ui_moduletype", Qt::FindDirectChildrenOnly);
        // The window owns the module and deletes it, hence the plain pointer. The signals are
        // connected after construction, so data_out and tag00_out hold what is sent from the first
        // tick on.
        module = new AppIoModule(m_window.data());
        connect(module, &AppIoModule::app_data_out, this, &Fixture::on_data_out);
        connect(module, &AppIoModule::app_tag00_out, this, &Fixture::on_tag00_out);
    }

    // Runs ticks until the sequence has stopped its timer.
    int run_sequence(int max_ticks = 40)
    {
        // The ticks are direct calls and take no real time. The limit ends the loop when the
        // sequence cannot finish, for instance while answering is false; callers that need a
        // finished sequence check sequence_complete() as well.
        int ticks = 0;
        while (module->tick_interval_ms() != 0 && ticks < max_ticks) {
            module->on_app_workhandle();
            ++ticks;
        }
        return ticks;
    }

    // Does what the menu's menu_funcpage_create signal leads to, by calling the slot itself. The
    // window owns the page, but a test may delete it earlier, which also takes it off its parent.
    QObject *open_page(int id, const QByteArray &source)
    {
        QObject *page = stand_in::create(m_engine, source, m_window.data());
        module->on_menu_page_create(id, QVariant::fromValue(page));
        return page;
    }

    // Declared before m_window so that it is destroyed after it: the QML objects must not outlive
    // their engine.
    QQmlEngine m_engine;
    QScopedPointer<QObject> m_window;
    QObject *menu = nullptr;
    QObject *type_line = nullptr;
    // The object of the same name directly under the window; its txt must remain empty.
    QObject *decoy_type_line = nullptr;
    AppIoModule *module = nullptr;
    // What the scripted module holds as its status record. Tests replace it between sequences to
    // see whether the record is really read again.
    QByteArray record = record_for(1);
    QByteArray m_model;
    // When false, requests are still recorded but get no answer, as from a silent line.
    bool answering = true;
    QList<QByteArray> data_out;
    QList<QByteArray> tag00_out;
    // The answer to any request that begins with 05; accepted unless a test puts another one here.
    QByteArray parameter_answer = answer_with(QByteArray::fromHex("05BB"));

private:
    void on_data_out(const QByteArray &dat)
    {
        // Recorded before any decision to stay silent, so the list also counts requests that went
        // unanswered.
        data_out.append(dat);
        // A boot loader knows nothing of application data.
        if (!answering || boot_loader)
            return;
        // The answer goes back in while the module logic is still inside its send, so its handlers
        // run before the send returns. With model_silent set, a 03 request matches none of the
        // cases and stays unanswered, while 04 and 05 are served as usual.
        if (dat.at(0) == 0x03 && !model_silent)
            module->on_app_data_in(identification_answer(m_model));
        else if (dat.at(0) == 0x04)
            module->on_app_data_in(chunk_answer(dat, record));
        else if (dat.at(0) == 0x05)
            module->on_app_data_in(parameter_answer);
    }

    // Answers the version queries: first byte 1 asks for the boot loader's block, 0 for the
    // application's. With boot_loader set both get the same boot loader block, so the answer to
    // the application query is what gives the state away. application_block replaces the
    // application's answer alone.
    void on_tag00_out(const QByteArray &dat)
    {
        tag00_out.append(dat);
        if (!answering)
            return;
        if (boot_loader)
            module->on_app_tag00_in(boot_block());
        else if (dat.at(0) == 0 && !application_block.isEmpty())
            module->on_app_tag00_in(application_block);
        else
            module->on_app_tag00_in(dat.at(0) == 1 ? boot_block("BOOT1.0") : version_block("V1.0.0"));
    }

public:
    QByteArray application_block;  // answer to the application version query, when set
    bool boot_loader = false;      // the module runs its boot loader only
    bool model_silent = false;     // the model query goes unanswered
};

// Each test builds its own Fixture, so no state passes from one test to the next. Most run a first
// sequence to the end before they open a page, because that sequence supplies the model, the
// versions and, for an adapter, the status record.
class TestAppIoModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identifies_module_kind_data()
    {
        // Every row expects four menu calls: the pair made before the model is known, then the
        // pair chosen by the model. The adapter alone gets enable_func, the faster tick and the
        // status record, whose 284 bytes take five requests.
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QStringList>("menu_calls");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("chunk_requests");
        // Until the model answer the update alone is offered.
        const QStringList update_only{"disable_func", "enable_calibration:false"};
        QTest::newRow("adapter") << QByteArray("PX30-RTU-MT")
                                 << update_only + QStringList({"enable_func", "enable_calibration:false"}) << 200 << 5;
        // Calibration is what this kind offers instead; no status record is read, hence 0
        // requests.
        QTest::newRow("io module") << QByteArray("PX30-8TC")
                                   << update_only + QStringList({"disable_func", "enable_calibration:true"}) << 1000
                                   << 0;
        // A model in neither group is offered neither function, so its second pair equals the
        // first.
        QTest::newRow("unknown") << QByteArray("PX30-16DI")
                                 << update_only + QStringList({"disable_func", "enable_calibration:false"}) << 1000
                                 << 0;
    }

    // A model holding a right-to-left override is shown as sent: the
    // override written out, nothing reordered.
    void model_shown_in_the_order_sent()
    {
        // The bytes e2 80 ae are U+202E in UTF-8. The T after them is no hex digit, so the escape
        // ends where it should.
        Fixture fixture(QByteArray("PX30-\xe2\x80\xaeTM-UTR"));
        fixture.module->on_app_workhandle();
        const QString line = fixture.type_line->property("txt").toString();
        QVERIFY2(line.startsWith(QString::fromUtf8("型号：PX30-")) && line.endsWith("TM-UTR"), qPrintable(line));
        // The checks of start and end would pass with the raw override still between them. U+202E
        // belongs to the category Other_Format, so this loop is what catches it.
        for (const QChar c : line)
            QVERIFY2(c.category() != QChar::Other_Format && c.category() != QChar::Other_Control, qPrintable(line));
    }

    // One tick sends the model query, and the answer arrives within it, so menu, type line and
    // interval can be checked right after the call. The rest of the sequence then has to send
    // exactly the version queries and chunk requests of the row.
    void identifies_module_kind()
    {
        QFETCH(QByteArray, model);
        QFETCH(QStringList, menu_calls);
        QFETCH(int, interval);
        QFETCH(int, chunk_requests);
        Fixture fixture(model);
        QCOMPARE(fixture.module->tick_interval_ms(), 1000);
        QCOMPARE(fixture.type_line->property("txt").toString(), QString("型号：识别中..."));
        fixture.module->on_app_workhandle();
        QCOMPARE(stand_in::calls(fixture.menu), menu_calls);
        QCOMPARE(fixture.type_line->property("txt").toString(), "型号：" + QString::fromLatin1(model));
        QVERIFY(fixture.decoy_type_line->property("txt").toString().isEmpty());
        QCOMPARE(fixture.module->tick_interval_ms(), interval);

        fixture.run_sequence();
        QVERIFY(fixture.module->sequence_complete());
        // The boot loader's version is asked for first, then the application's. The second entry
        // is built with a length because a literal holding just a zero byte would become an empty
        // array.
        QCOMPARE(fixture.tag00_out, QList<QByteArray>({"\x01", QByteArray(1, '\0')}));
        QCOMPARE(fixture.data_out.size(), 1 + chunk_requests);
        QCOMPARE(fixture.data_out.first().toHex(' '), QByteArray("03 00 00"));
        // An adapter's record must match byte for byte what the scripted module served; the other
        // kinds keep a default StatusRecord.
        if (chunk_requests)
            QVERIFY(fixture.module->status_record().bytes() == fixture.record);
        else
            QVERIFY(fixture.module->status_record() == StatusRecord());
    }

    // Without an answer the sequence does not move on: five ticks send five requests, and the type
    // line and the interval stay as they were at the start.
    void repeats_unanswered_step()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.answering = false;
        for (int tick = 0; tick < 5; ++tick)
            fixture.module->on_app_workhandle();
        QCOMPARE(fixture.data_out.size(), 5);
        QCOMPARE(fixture.type_line->property("txt").toString(), QString("型号：识别中..."));
        QCOMPARE(fixture.module->tick_interval_ms(), 1000);
    }

    void restart_keeps_model_and_rereads_record()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        // A marker text: if the second sequence wrote the type line again for the same model, the
        // marker would be gone.
        fixture.type_line->setProperty("txt", "型号：kept");
        fixture.record = record_for(2);
        fixture.module->dev_sync();
        QVERIFY(fixture.module->sync_running());
        QCOMPARE(fixture.module->tick_interval_ms(), 100);
        // dev_sync drops the old record at once, not when the new one arrives, so nobody reads
        // stale values in between.
        QVERIFY(fixture.module->status_record() == StatusRecord());
        fixture.module->dev_sync();  // ignored while running
        fixture.run_sequence();
        QVERIFY(!fixture.module->sync_running());
        QCOMPARE(fixture.type_line->property("txt").toString(), QString("型号：kept"));
        QCOMPARE(fixture.module->status_record().ip_text(), QString("10.0.0.2"));
        // The second sequence asks for the model again but adds no menu calls, since the model has
        // not changed.
        QCOMPARE(stand_in::calls(fixture.menu).size(), 4);  // update only, then the model's set, once
    }

    // Opening the status page shows the record already held. Reading the module again takes the
    // page's own refresh signal, unlike the parameter page, which starts a sequence when it opens.
    void status_page_refresh()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::StatusPage, stand_in::status_page);
        QStringList texts = page->property("statusinfo").toStringList();
        QCOMPARE(texts.at(0), QString("0天0小时0分1秒"));
        QCOMPARE(texts.at(2), QString("10.0.0.1"));
        QCOMPARE(fixture.module->tick_interval_ms(), 0);  // opening alone reads nothing

        fixture.record = record_for(3);
        const int requests = fixture.data_out.size();
        QMetaObject::invokeMethod(page, "dev_status_refresh");
        // The second request meets a sequence already under way and must not start another. The
        // count below would show it: one run adds 6 requests, two would add 12.
        QMetaObject::invokeMethod(page, "dev_status_refresh");
        QCOMPARE(fixture.module->tick_interval_ms(), 100);
        fixture.run_sequence();
        QCOMPARE(fixture.data_out.size(), requests + 6);  // one sequence: identification and 5 chunks
        texts = page->property("statusinfo").toStringList();
        QCOMPARE(texts.at(2), QString("10.0.0.3"));
        QCOMPARE(texts.at(5), QString("无"));
    }

    void parameter_save_data()
    {
        // The second byte of the answer decides: BB is success, EE is refusal. Both cases are
        // followed by a new read of the record.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        QTest::newRow("accepted") << answer_with(QByteArray::fromHex("05BB")) << "result:成功";
        QTest::newRow("refused") << answer_with(QByteArray::fromHex("05EE")) << "result:配置失败,请重试!";
    }

    void parameter_save()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::ParameterPage, stand_in::parameter_page);
        QCOMPARE(page->property("paramlist").toStringList().at(0), QString("10.0.0.1"));
        // Opening this page starts a sequence by itself, so the record set next is what the page
        // shows once that has run.
        QVERIFY(fixture.module->sync_running());
        fixture.record = record_for(4);
        fixture.run_sequence();
        QCOMPARE(page->property("paramlist").toStringList().at(0), QString("10.0.0.4"));

        const QStringList values{"192.168.2.100", "0", "255.255.255.0", "100", "192.168.2.1", "200", "3000", "300"};
        page->setProperty("paramlist", values);
        fixture.parameter_answer = answer;
        fixture.record = record_for(5);
        QMetaObject::invokeMethod(page, "ui_param_cfg", Q_ARG(int, ParameterCommand::Save));
        // The answer has been handled and a new sequence started by now, but that sends nothing
        // before its first tick, so the last request is still the command.
        QCOMPARE(fixture.data_out.last().toHex(' '), ParameterCommand::build(1, values).toHex(' '));
        QCOMPARE(stand_in::calls(page), QStringList({result}));
        QVERIFY(fixture.module->sync_running());
        fixture.run_sequence();
        QCOMPARE(page->property("paramlist").toStringList().at(0), QString("10.0.0.5"));
    }

    void parameter_command_during_sequence()
    {
        // The answer to a command sent while chunks are being read is the
        // command's result, not record data; the record is read anew.
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::ParameterPage, stand_in::parameter_page);
        // Opening the page has started a second sequence; from here on it gets no answers and is
        // still under way when the command goes out.
        fixture.answering = false;
        for (int tick = 0; tick < 4; ++tick)
            fixture.module->on_app_workhandle();  // identification, infos, first chunk unanswered
        QMetaObject::invokeMethod(page, "ui_param_cfg", Q_ARG(int, ParameterCommand::Restart));
        QCOMPARE(fixture.data_out.last().toHex(), ParameterCommand::build(2).toHex());
        // Both outputs are counted, because the step that is due could be a version query as well
        // as a data request.
        const int sent = fixture.data_out.size() + fixture.tag00_out.size();
        fixture.module->on_app_workhandle();  // nothing goes out while the command waits
        QCOMPARE(fixture.data_out.size() + fixture.tag00_out.size(), sent);

        QByteArray answer = answer_with(QByteArray::fromHex("05BB"));
        // Byte 4 is the count in a chunk answer, so 60 gives this result the look of a full chunk.
        // The pending command has to be considered first.
        answer[4] = 60;  // would pass for chunk data
        fixture.module->on_app_data_in(answer);
        QCOMPARE(stand_in::calls(page), QStringList({"result:成功"}));
        fixture.answering = true;
        fixture.run_sequence();
        // The record is complete and equal to the served one, so nothing of the command's answer
        // was mixed into it.
        QVERIFY(fixture.module->status_record().bytes() == fixture.record);
    }

    // The page offers two of the eight values a save needs. The user gets the failure text at once
    // and the module gets no command; waiting for an answer would be pointless.
    void save_without_full_list_sends_nothing()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::ParameterPage, stand_in::parameter_page);
        fixture.run_sequence();
        page->setProperty("paramlist", QStringList({"192.168.2.100", "0"}));
        const int sent = fixture.data_out.size();
        QMetaObject::invokeMethod(page, "ui_param_cfg", Q_ARG(int, ParameterCommand::Save));
        QCOMPARE(fixture.data_out.size(), sent);
        QCOMPARE(stand_in::calls(page), QStringList({"result:配置失败,请重试!"}));
    }

    // The command is still unanswered when the page goes. Its late answer must neither be passed
    // on through app_data_in nor start a sequence, so the interval stays 0.
    void closing_page_forgets_pending_command()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::ParameterPage, stand_in::parameter_page);
        fixture.run_sequence();
        fixture.answering = false;
        QMetaObject::invokeMethod(page, "ui_param_cfg", Q_ARG(int, ParameterCommand::Restore));
        // The page announces its end first and is deleted afterwards, the order the module logic
        // is told of; page_destroyed_without_notice covers the other case.
        QMetaObject::invokeMethod(page, "selfDelete");
        delete page;
        QSignalSpy forwarded(fixture.module, &AppIoModule::app_data_in);
        fixture.module->on_app_data_in(answer_with(QByteArray::fromHex("05BB")));
        QCOMPARE(forwarded.count(), 0);
        QCOMPARE(fixture.module->tick_interval_ms(), 0);
    }

    // The page gave up waiting for a result: the command is forgotten and the
    // sequence reads the module again.
    void parameter_wait_ended_by_page()
    {
        QTemporaryDir dir;
        const QString log_path = dir.filePath("service.jsonl");
        Fixture fixture("PX30-RTU-MT");
        fixture.module->set_service_log("/dev/ttyS9", "0A-1B", log_path);
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::ParameterPage, stand_in::parameter_page);
        fixture.run_sequence();
        fixture.answering = false;
        QMetaObject::invokeMethod(page, "ui_param_cfg", Q_ARG(int, ParameterCommand::Restart));
        // Starts a sequence while the result is awaited. It counts as running, yet its ticks send
        // nothing until the page gives up.
        fixture.module->dev_sync();
        fixture.data_out.clear();
        // The timer does not stop while the command waits, so the limit of five ends this loop.
        fixture.run_sequence(5);
        QVERIFY(fixture.data_out.isEmpty());  // frozen while the result is awaited
        QMetaObject::invokeMethod(page, "param_cfg_timeout");
        // The unanswered command is in the service log.
        QFile log(log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // trimmed() removes the newline after the last entry, which would otherwise add an empty
        // element to the split.
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QJsonObject entry = QJsonDocument::fromJson(lines.first()).object();
        QCOMPARE(entry.value("action").toString(), QString("restart"));
        QCOMPARE(entry.value("result").toInt(), int(UpdateOutcome::no_answer));
        QCOMPARE(entry.value("port").toString(), QString("/dev/ttyS9"));
        fixture.answering = true;
        fixture.run_sequence();
        QVERIFY(fixture.data_out.size() >= 6);  // identification and five status chunks
        QVERIFY(fixture.module->sequence_complete());
        // A late answer is no result any more.
        fixture.module->on_app_data_in(answer_with(QByteArray::fromHex("05BB")));
        QCOMPARE(stand_in::calls(page), QStringList());
    }

    // A module that answers its version query from its boot loader is named
    // so on the main menu; one that never told its model gets the update
    // function only, and its update page names the image's model beside
    // the file and hands the image to the update, which checks the model.
    void boot_loader_on_main_menu()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.boot_loader = true;
        // The model query is never answered here, so the sequence needs extra ticks before it
        // turns to the version queries and recognises the boot loader.
        fixture.run_sequence(30);
        QVERIFY(fixture.module->sequence_complete());
        QCOMPARE(fixture.type_line->property("txt").toString(), QString("型号：引导程序"));
        // The first pair is offered before anything is known, the second once the boot loader is
        // recognised; both leave the update as the one function.
        QCOMPARE(stand_in::calls(fixture.menu),
                 QStringList({"disable_func", "enable_calibration:false", "disable_func", "enable_calibration:false"}));
        QVERIFY(fixture.module->boot_loader_runs());

        QTemporaryDir dir;
        const QString path = write_file(dir, "any.bin", application_image("PX30-8TC"));
        QObject *page = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        // The block received belongs to the boot loader, so the application's texts stay blank.
        QCOMPARE(page->property("appinfo").toStringList(), QStringList({"", "", ""}));
        QSignalSpy update(fixture.module, &AppIoModule::app_dev_firmwareupdate);
        QMetaObject::invokeMethod(page, "firmware_select", Q_ARG(QString, path));
        QCOMPARE(page->property("bin_model").toString(), QString("PX30-8TC"));
        QCOMPARE(update.count(), 1);
        // The second argument says whether the update is forced; a first choice goes out unforced,
        // so the model check still applies.
        QCOMPARE(update.first().at(1).toBool(), false);
    }

    // A boot loader whose model is neither told nor remembered: the refusal
    // waits for the user, who is asked naming the image's model. Confirmed,
    // the same image goes again, forced; declined, the refusal stands,
    // logged, with the module left in its boot loader.
    void unknown_model_in_boot_loader_is_asked_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }

    // The first update is started through the page, because a confirmation has to find that image
    // again. The refusal is then handed in directly, as the update would report it.
    void unknown_model_in_boot_loader_is_asked()
    {
        QFETCH(bool, confirmed);
        Fixture fixture("PX30-RTU-MT");
        fixture.boot_loader = true;
        fixture.run_sequence(30);
        QTemporaryDir dir;
        fixture.module->set_service_log("/dev/pts/9", "0A-1B", dir.filePath("service.jsonl"));
        const QString path = write_file(dir, "any.bin", application_image("PX30-8TC"));
        QObject *page = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        QSignalSpy update(fixture.module, &AppIoModule::app_dev_firmwareupdate);
        QMetaObject::invokeMethod(page, "firmware_select", Q_ARG(QString, path));
        QCOMPARE(update.count(), 1);
        UpdateOutcome refusal;
        refusal.code = UpdateOutcome::model_mismatch;
        refusal.text = UpdateJob::boot_loader_model_text();
        refusal.found_in_boot_loader = true;
        refusal.image_model = "PX30-8TC";
        refusal.state = UpdateOutcome::ModuleState::boot_loader;
        // The choice may already have made calls on the page. The checks below skip that many
        // entries, and one more for the question itself.
        const int shown = stand_in::calls(page).size();  // what the choice showed
        fixture.module->on_update_outcome(refusal);
        QCOMPARE(stand_in::calls(page).mid(shown), QStringList{"ask:PX30-8TC"});
        // The run has not ended while the question is open, so nothing is in the log yet.
        QVERIFY(ServiceLog::read(dir.filePath("service.jsonl")).entries.isEmpty());
        QMetaObject::invokeMethod(page, confirmed ? "model_confirmed" : "model_declined");
        if (confirmed) {
            QCOMPARE(update.count(), 2);
            QCOMPARE(update.at(1).at(1).toBool(), true);
            // Compares the pointers, not the bytes: the confirmed run uses the snapshot already
            // read, so a file changed on disk meanwhile has no effect.
            QVERIFY(update.at(1).at(0).value<std::shared_ptr<const FirmwareSnapshot>>()
                    == update.at(0).at(0).value<std::shared_ptr<const FirmwareSnapshot>>());
            QVERIFY(fixture.module->update_running());
            return;
        }
        QCOMPARE(update.count(), 1);
        // Declining completes the refusal kept until now: its text with the module's state on the
        // next line, the page unlocked, and one log entry.
        QCOMPARE(stand_in::calls(page).mid(shown + 1),
                 QStringList({"info:" + refusal.text + "\n" + UpdateOutcome::state_text(refusal.state),
                              "enable_select"}));
        const QList<QJsonObject> logged = ServiceLog::read(dir.filePath("service.jsonl")).entries;
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.first().value("module_state").toString(), QString("boot_loader"));
        QVERIFY(!fixture.module->update_running());
    }

    // An application that answers its version query but never the model
    // query may be any kind of module: the update stays the only function.
    void unanswered_model_query_offers_update_only()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.model_silent = true;
        // Runs well past boot_probe_ticks, the point by which the version is asked in spite of the
        // missing model, to show that the answer still changes neither the menu nor the type line.
        for (int tick = 0; tick < 4 * AppIoModule::boot_probe_ticks; ++tick)
            fixture.module->on_app_workhandle();
        QVERIFY(!fixture.tag00_out.isEmpty());  // the probe was asked, and answered
        QCOMPARE(fixture.type_line->property("txt").toString(), QString("型号：识别中..."));
        QCOMPARE(stand_in::calls(fixture.menu), QStringList({"disable_func", "enable_calibration:false"}));
        QVERIFY(!fixture.module->sequence_complete());
    }

    void identified_module_found_in_boot_loader()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        QCOMPARE(fixture.type_line->property("txt").toString(), QString("型号：PX30-RTU-MT"));
        // The model query is still answered; the application query alone now returns a boot loader
        // block. The type line therefore keeps the known model and adds the note.
        fixture.application_block = boot_block();
        fixture.module->dev_sync();
        fixture.run_sequence();
        QCOMPARE(fixture.type_line->property("txt").toString(), QString("型号：PX30-RTU-MT（引导程序）"));
        // With the block empty the scripted module answers V1.0.0 again, and the note has to go at
        // the next sequence.
        fixture.application_block.clear();
        fixture.module->dev_sync();
        fixture.run_sequence();
        QCOMPARE(fixture.type_line->property("txt").toString(), QString("型号：PX30-RTU-MT"));
    }

    // The page is deleted without selfDelete. Progress, a refusal that would normally be put to
    // the user, and the page setup at the end of a sequence all have to cope with the missing
    // page.
    void page_destroyed_without_notice()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        delete page;
        fixture.module->on_firmware_proc(5);
        fixture.module->set_service_log("/dev/pts/9", "0A-1B", QString());
        UpdateOutcome refused;
        refused.code = UpdateOutcome::model_mismatch;
        refused.found_in_boot_loader = true;
        fixture.module->on_update_outcome(refused);
        fixture.module->dev_sync();
        fixture.run_sequence();  // page setup with the page gone: nothing to crash on
    }

    // The update page is filled from two sides: a page opened early gets its versions when the
    // sequence completes, a later one gets them on opening, along with the image path and name
    // kept on the window.
    void update_page_setup()
    {
        Fixture fixture("PX30-RTU-MT");
        QObject *early = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        QCOMPARE(early->property("appinfo").toStringList(), QStringList({"", "", ""}));
        fixture.run_sequence();
        QCOMPARE(early->property("appinfo").toStringList(), QStringList({"V1.0.0", "2026-01-01", "HW1.0"}));
        QCOMPARE(early->property("bootinfo").toStringList(), QStringList({"BOOT1.0", "2026-01-01", "HW1.0"}));
        QMetaObject::invokeMethod(early, "selfDelete");

        fixture.m_window->setProperty("app_bin_path", "/fw/io.bin");
        fixture.m_window->setProperty("app_bin_name", "io.bin");
        QObject *page = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        QCOMPARE(page->property("bin_path").toString(), QString("/fw/io.bin"));
        QCOMPARE(page->property("bin_name").toString(), QString("io.bin"));
        QCOMPARE(page->property("appinfo").toStringList().at(0), QString("V1.0.0"));
    }

    // The module logic checks the image itself and hands the update the
    // bytes it read; whether the image suits the module (model, version) the
    // update decides with what it asks the module.
    void firmware_choice_data()
    {
        QTest::addColumn<QByteArray>("image");  // empty: no file
        QTest::addColumn<bool>("as_url");
        QTest::addColumn<QStringList>("page_calls");
        QTest::newRow("path") << application_image("PX30-RTU-MT") << false << QStringList();
        QTest::newRow("url") << application_image("PX30-RTU-MT") << true << QStringList();
        // A file of zeros has no version block, so it is refused before any update starts, and the
        // page is unlocked after the reason is shown.
        QTest::newRow("no application image")
            << QByteArray(4096, '\0') << false
            << QStringList({"info:" + UpdateOutcome::code_text(FirmwareUpdate::error_image_unknown), "enable_select"});
        QTest::newRow("missing") << QByteArray() << true << QStringList({"info:固件不存在!", "enable_select"});
    }

    void firmware_choice()
    {
        QFETCH(QByteArray, image);
        QFETCH(bool, as_url);
        QFETCH(QStringList, page_calls);
        QTemporaryDir dir;
        // An empty image means that the file is not created, though its path is still handed over.
        // The name holds a space, which must survive as a plain path and as a URL.
        const QString path = image.isEmpty() ? dir.filePath("io image.bin") : write_file(dir, "io image.bin", image);
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        QSignalSpy update(fixture.module, &AppIoModule::app_dev_firmwareupdate);
        const QString chosen = as_url ? QUrl::fromLocalFile(path).toString() : path;
        QMetaObject::invokeMethod(page, "firmware_select", Q_ARG(QString, chosen));
        QCOMPARE(stand_in::calls(page), page_calls);
        // An accepted image makes no call on the page here, so an empty expectation also means
        // that the update must have started.
        const bool accepted = page_calls.isEmpty();
        QCOMPARE(update.count(), accepted ? 1 : 0);
        QCOMPARE(fixture.module->update_running(), accepted);
        if (accepted)
            QCOMPARE(update.first().first().value<std::shared_ptr<const FirmwareSnapshot>>()->bytes(), image);
        // The window remembers only an accepted choice, and as a local path even when the page
        // gave a URL. A refused one leaves both properties empty.
        QCOMPARE(fixture.m_window->property("app_bin_path").toString(), accepted ? path : QString());
        QCOMPARE(fixture.m_window->property("app_bin_name").toString(), accepted ? "io image.bin" : QString());
    }

    // No tick has run, so neither model nor versions are known. The image is judged by itself all
    // the same, and zeros are refused.
    void image_refused_before_identification()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("a.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2000, '\0'));
        file.close();
        Fixture fixture("PX30-RTU-MT");
        QObject *page = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        QSignalSpy update(fixture.module, &AppIoModule::app_dev_firmwareupdate);
        QMetaObject::invokeMethod(page, "firmware_select", Q_ARG(QString, file.fileName()));
        QCOMPARE(update.count(), 0);
        QCOMPARE(stand_in::calls(page).size(), 2);  // the refusal, then the page unlocked
    }

    void firmware_progress_and_errors()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        fixture.module->on_firmware_proc(3);  // no page: dropped
        QObject *page = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        fixture.module->on_firmware_proc(0);
        fixture.module->on_firmware_proc(57);
        // The last packet acknowledged is progress like any other.
        fixture.module->on_firmware_proc(100);
        // Not even 100 % starts a sequence; that is left to the outcome, which may still be a
        // failure.
        QCOMPARE(fixture.module->tick_interval_ms(), 0);
        fixture.module->set_service_log("/dev/pts/9", "0A-1B", QString());
        // The state is left at its default, and the page then shows the same sentence as for
        // earlier_application.
        UpdateOutcome failed;
        failed.code = 5;
        failed.text = QStringLiteral("进入升级模式失败");
        fixture.module->on_update_outcome(failed);
        QCOMPARE(stand_in::calls(page), QStringList({"info:升级中：0%", "info:升级中：57%", "info:升级中：100%",
                                                     "info:进入升级模式失败\n模块仍运行原来的程序，未作改动",
                                                     "enable_select"}));
        // A failed run lets the sequence read the module again.
        QCOMPARE(fixture.module->tick_interval_ms(), 100);
    }

    // What the update waits for is said as it goes: the step and, from the
    // second attempt on, the attempt; a new attempt is announced before its
    // progress starts again from 0 %.
    void update_stages_shown_data()
    {
        // A list of one number is a progress report for on_firmware_proc, a list of three a stage
        // report for on_update_stage.
        QTest::addColumn<QList<QVariantList>>("reports");  // {stage, attempt, attempts} or {percent}
        QTest::addColumn<QStringList>("page_calls");
        // Attempt 1 carries no count. From attempt 2 on the text ends with the attempt and the
        // total, here the second of three.
        QTest::newRow("boot-in retried") << QList<QVariantList>({{UpdateJob::stage_boot_in, 1, 3},
                                                                 {UpdateJob::stage_new_attempt, 2, 3},
                                                                 {UpdateJob::stage_boot_in, 2, 3}})
                                         << QStringList({"info:进入升级模式…", "info:重新开始第2次尝试",
                                                         "info:进入升级模式…（第2次，共3次）"});
        // A progress report holds no attempt number; it comes from the last stage report. So 48
        // after attempt 1 shows plain 48%, and 5 after the new attempt shows 5% with the second of
        // three added.
        QTest::newRow("packets again") << QList<QVariantList>({{UpdateJob::stage_packets, 1, 3}, {48},
                                                               {UpdateJob::stage_new_attempt, 2, 3}, {0}, {5}})
                                       << QStringList({"info:升级中：0%", "info:升级中：48%", "info:重新开始第2次尝试",
                                                       "info:升级中：0%（第2次，共3次）",
                                                       "info:升级中：5%（第2次，共3次）"});
        // A packet refused from the first one on brings no progress at all:
        // the attempt still shows as the packets' progress, not their stage.
        QTest::newRow("packets refused from the first") << QList<QVariantList>({{UpdateJob::stage_packets, 1, 3},
                                                                                {UpdateJob::stage_new_attempt, 2, 3},
                                                                                {UpdateJob::stage_packets, 2, 3}})
                                                        << QStringList({"info:升级中：0%", "info:重新开始第2次尝试",
                                                                        "info:升级中：0%（第2次，共3次）"});
        QTest::newRow("boot loader found") << QList<QVariantList>({{UpdateJob::stage_boot_loader_found, 1, 3}})
                                           << QStringList({"info:模块在引导程序中，直接写入固件"});
        // After the last packet the module still checks and writes the image, so the end stage
        // replaces the 100% text.
        QTest::newRow("end step") << QList<QVariantList>({{100}, {UpdateJob::stage_end, 1, 3}})
                                  << QStringList({"info:升级中：100%", "info:模块正在校验并写入固件..."});
    }

    void update_stages_shown()
    {
        QFETCH(QList<QVariantList>, reports);
        QFETCH(QStringList, page_calls);
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        for (const QVariantList &report : reports) {
            // The reports go in one after another on the same page, since the text of each may
            // depend on those before it.
            if (report.size() == 1)
                fixture.module->on_firmware_proc(uchar(report.at(0).toInt()));
            else
                fixture.module->on_update_stage(report.at(0).toInt(), report.at(1).toInt(), report.at(2).toInt());
        }
        QCOMPARE(stand_in::calls(page), page_calls);
    }

    // Every ending says what the module now runs, on the page and in the
    // service log line it writes; the page unlocks for another try.
    void update_outcome_shown_and_logged_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("page_calls");
        using State = UpdateOutcome::ModuleState;
        // Success shows its text alone, without a state line, and is the one row that does not
        // unlock the page.
        QTest::newRow("success") << 0 << int(State::new_image) << QStringList({"info:success"});
        QTest::newRow("end refused") << int(FirmwareUpdate::error_end) << int(State::boot_loader)
                                     << QStringList({"info:结束升级失败\n模块停留在引导程序中，请用该型号的固件重新升级",
                                                     "enable_select"});
        // The same code appears twice: the second line follows the state, not the code. Unknown
        // asks for a new connection, and installed_unconfirmed adds that the image has been
        // written.
        QTest::newRow("line lost") << int(UpdateOutcome::port_failed) << int(State::unknown)
                                   << QStringList({"info:通讯口异常!\n模块状态未知，请重新连接检查", "enable_select"});
        QTest::newRow("lost after reboot") << int(UpdateOutcome::port_failed) << int(State::installed_unconfirmed)
                                           << QStringList({"info:通讯口异常!\n固件已写入，模块可能已运行新固件，请重新连接检查",
                                                           "enable_select"});
        QTest::newRow("model refused") << int(UpdateOutcome::model_mismatch) << int(State::earlier_application)
                                       << QStringList({"info:当前固件不匹配!\n模块仍运行原来的程序，未作改动",
                                                       "enable_select"});
    }

    // A real choice starts the run first, so that the outcome ends an update in progress. The
    // outcome is made up by the test; page text, log entry and the restarted sequence have to
    // follow from it.
    void update_outcome_shown_and_logged()
    {
        QFETCH(int, code);
        QFETCH(int, state);
        QFETCH(QStringList, page_calls);
        QTemporaryDir dir;
        const QString log_path = dir.filePath("service.jsonl");
        Fixture fixture("PX30-RTU-MT");
        fixture.module->set_service_log("/dev/ttyS9", "0A-1B", log_path);
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        QMetaObject::invokeMethod(page, "firmware_select",
                                  Q_ARG(QString, write_file(dir, "new.bin", application_image("PX30-RTU-MT"))));
        QVERIFY(fixture.module->update_running());
        stand_in::calls(page);

        UpdateOutcome outcome;
        outcome.code = code;
        outcome.text = UpdateOutcome::code_text(code);
        outcome.state = UpdateOutcome::ModuleState(state);
        outcome.identity = "0A-1B";
        outcome.module_model = "PX30-RTU-MT";
        outcome.image_block = version_block("V2.0.0");
        fixture.module->on_update_outcome(outcome);
        QVERIFY(!fixture.module->update_running());
        // The whole list is compared, which also shows that the accepted choice made no call of
        // its own.
        QCOMPARE(stand_in::calls(page), page_calls);

        QFile log(log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QJsonObject entry = QJsonDocument::fromJson(lines.first()).object();
        QCOMPARE(entry.value("action").toString(), QString("update"));
        QCOMPARE(entry.value("result").toInt(), code);
        QCOMPARE(entry.value("module_state").toString(), UpdateOutcome::state_name(UpdateOutcome::ModuleState(state)));
        // The sequence reads the module again: its versions may have changed.
        QVERIFY(fixture.module->sync_running());
    }

    void one_hook_per_page()
    {
        Fixture fixture("PX30-RTU-MT");
        fixture.run_sequence();
        QObject *page = fixture.open_page(AppIoModule::UpdatePage, stand_in::update_page);
        fixture.module->dev_sync();
        fixture.run_sequence();  // setup runs again for the same page
        QSignalSpy update(fixture.module, &AppIoModule::app_dev_firmwareupdate);
        // A file that does not exist gives one visible message per handler, so a second connection
        // from the repeated setup would show up as a count of 2.
        QMetaObject::invokeMethod(page, "firmware_select", Q_ARG(QString, "/nonexistent.bin"));
        QCOMPARE(stand_in::calls(page).count("info:固件不存在!"), 1);
    }

    // Follows one calibration through all parts: the page's start signal, commands out through the
    // module logic, the answer back to the page, and the removal of the helper object when the
    // page closes.
    void calibration_page_wiring()
    {
        Fixture fixture("PX30-8TC");
        fixture.run_sequence();
        fixture.answering = false;
        QObject *page = fixture.open_page(AppIoModule::CalibrationPage, stand_in::calibration_page);
        auto *calibration = page->findChild<PageCalibration *>();
        QVERIFY(calibration);
        calibration->set_tick_interval_ms(1);
        const int sent = fixture.data_out.size();
        QMetaObject::invokeMethod(page, "start_calibration");
        // Three start commands come first, so the fourth command is the first poll. An end is
        // accepted only from then on; answering earlier would leave the run going.
        WAIT_VERIFY(fixture.data_out.size() >= sent + 4, default_wait_ms);
        QCOMPARE(fixture.data_out.at(sent).left(2).toHex(), QByteArray("fc01"));
        fixture.module->on_app_data_in(answer_with(QByteArray::fromHex("FC00")));
        QCOMPARE(stand_in::calls(page), QStringList({"end_calibration"}));
        QSignalSpy destroyed(calibration, &QObject::destroyed);
        QMetaObject::invokeMethod(page, "selfDelete");
        // The object need not be gone when the signal returns, so the test waits for it with the
        // event loop running.
        WAIT_COMPARE(destroyed.count(), 1, 1000);
    }

    void one_calibration_object_per_page()
    {
        // A page opened while the first sequence runs is set up again when
        // it completes; the calibration must still run once.
        Fixture fixture("PX30-8TC");
        // One tick identifies the module but does not finish the sequence, so the page opened next
        // is set up now and again at the end.
        fixture.module->on_app_workhandle();
        QObject *page = fixture.open_page(AppIoModule::CalibrationPage, stand_in::calibration_page);
        fixture.run_sequence();
        QCOMPARE(page->findChildren<PageCalibration *>().size(), 1);
    }

    void model_list_file_beside_program()
    {
        // The list is read from the program's directory; none is there for tests.
        Fixture fixture("PX30-RTU-MT");
        QCOMPARE(fixture.module->models().adapters(), ModelList::built_in_adapters());
    }
};

// Tests PageCalibration by itself, without AppIoModule: commands are caught from its signal and
// answers are handed straight to mcu_data_in.
class TestPageCalibration : public QObject
{
    Q_OBJECT

private:
    // The engine is declared first and so outlives the page, and the page owns the calibration
    // object. sent keeps the first two bytes of each command as hex, enough to tell a start, fc01,
    // from a poll, fc00.
    struct Bench
    {
        QQmlEngine engine;
        QScopedPointer<QObject> page{stand_in::create(engine, stand_in::calibration_page)};
        PageCalibration *calibration = new PageCalibration(page.data());
        QList<QByteArray> sent;
        Bench()
        {
            calibration->set_tick_interval_ms(1);
            QObject::connect(calibration, &PageCalibration::pc_data_out,
                             [this](const QByteArray &dat) { sent.append(dat.left(2).toHex()); });
        }
        // Calls the timer's handler directly, so the number of commands sent is exact and does not
        // depend on timing.
        void ticks(int count)
        {
            for (int i = 0; i < count; ++i)
                calibration->on_run_tick_trigger();
        }
    };

private Q_SLOTS:
    // The one test here that uses the running timer, at 1 ms; the others park it and tick by hand.
    void start_three_times_then_poll()
    {
        Bench bench;
        QMetaObject::invokeMethod(bench.page.data(), "start_calibration");
        WAIT_VERIFY(bench.sent.size() >= 6, default_wait_ms);
        QCOMPARE(bench.sent.mid(0, 6), QList<QByteArray>({"fc01", "fc01", "fc01", "fc00", "fc00", "fc00"}));
    }

    void end_detection_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ends");
        const QByteArray running = QByteArray::fromHex("FC01") + QByteArray(64, '\0');
        const QByteArray ended = QByteArray::fromHex("FC00") + QByteArray(64, '\0');
        // An end needs three things: polling has begun, the second byte is 00, and the answer has
        // its full length. Each of the other rows lacks one of them.
        QTest::newRow("ended while polling") << 4 << ended << true;
        QTest::newRow("still running") << 4 << running << false;
        // After three ticks only start commands have gone out, so a 00 at this point may describe
        // the time before the start took effect and must not end the run.
        QTest::newRow("ended during start") << 3 << ended << false;
        QTest::newRow("short answer") << 4 << ended.left(10) << false;
    }

    void end_detection()
    {
        QFETCH(int, ticks);
        QFETCH(QByteArray, answer);
        QFETCH(bool, ends);
        Bench bench;
        bench.calibration->on_start_calibration();
        // The bench set 1 ms, so the first start runs at that pace and the second takes up the
        // long interval. No event loop runs in between, so no timer tick slips in and the count is
        // the test's own.
        bench.calibration->set_tick_interval_ms(100000);
        bench.calibration->on_start_calibration();  // timer parked; ticks by hand
        bench.ticks(ticks);
        bench.calibration->mcu_data_in(answer);
        QCOMPARE(stand_in::calls(bench.page.data()), ends ? QStringList({"end_calibration"}) : QStringList());
    }

    void start_again_after_end()
    {
        Bench bench;
        bench.calibration->set_tick_interval_ms(100000);
        bench.calibration->on_start_calibration();
        bench.ticks(4);
        // 66 zero bytes end the run too, although the answer does not begin with FC: length and
        // second byte decide here.
        bench.calibration->mcu_data_in(QByteArray(66, '\0'));
        bench.calibration->mcu_data_in(QByteArray(66, '\0'));  // late duplicate: already idle
        QCOMPARE(stand_in::calls(bench.page.data()).size(), 1);
        bench.sent.clear();
        bench.calibration->on_start_calibration();
        bench.ticks(4);
        // The new run counts from the beginning: four ticks give three starts and one poll, as in
        // the first run.
        QCOMPARE(bench.sent, QList<QByteArray>({"fc01", "fc01", "fc01", "fc00"}));
    }
};

int main(int argc, char *argv[])
{
    // The application object has to exist before any QML is created, and the types must be
    // registered before a Fixture compiles the window source.
    QGuiApplication app(argc, argv);
    register_usr_items();
    PageRules::register_type();
    // The results are combined with or, so the second class runs even after failures in the first,
    // and the exit code is zero only when both passed.
    int status = 0;
    {
        TestAppIoModule test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestPageCalibration test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_appiomodule.moc"
