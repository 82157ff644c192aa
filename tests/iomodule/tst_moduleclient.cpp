/*
 * Runs the request and answer exchange of ModuleClient against a scripted partner in the same
 * process. data_out leads to the script, which records the request and, unless told to stay quiet,
 * hands a 66-byte answer to on_data_in; a test then waits for the signal that ends the operation.
 * Script and signal spy have to be in place before the operation starts, or a request or result is
 * missed. Together the tests hold the client to repeating an unanswered read but sending a
 * parameter command once.
 */
#include "iomodule/ModuleClient.h"
#include "iomodule/ParameterCommand.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
QByteArray answer_with(const QByteArray &head)
{
    return head + QByteArray(66 - head.size(), '\0');
}
}  // namespace

// A scripted module: answers what it is told to, and drops the first
// `drop` requests.
class ScriptedModule : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedModule(ModuleClient *client, QObject *parent = nullptr)
        : QObject(parent), m_client(client)
    {
        m_client->set_timing_ms(5, 200);
        // Queued, so the script answers from the event loop after the client's call has returned,
        // not from inside the client's own emit.
        connect(client, &ModuleClient::data_out, this, &ScriptedModule::on_request, Qt::QueuedConnection);
    }

    QByteArray record = QByteArray(284, '\x5A');
    QByteArray parameter_answer = answer_with(QByteArray::fromHex("05BB"));
    int drop = 0;
    bool silent = false;
    QList<QByteArray> requests;

private:
    void on_request(const QByteArray &dat)
    {
        requests.append(dat);
        // silent is tested first and leaves drop untouched. With drop = 2 the first two requests
        // see 2 and 1 and get no answer; the third sees 0 and is answered, as are later ones,
        // since drop only falls.
        if (silent || drop-- > 0)
            return;
        if (dat.at(0) == 0x03) {
            m_client->on_data_in(answer_with(QByteArray::fromHex("0301") + "PX30-RTU-MT"));
        } else if (dat.at(0) == 0x04) {
            // The offset comes low byte first: 3C 00 gives 60. The casts keep bytes from 0x80 up
            // from turning negative.
            const int offset = quint8(dat.at(2)) | (quint8(dat.at(3)) << 8);
            QByteArray answer = answer_with(QByteArray::fromHex("0401") + dat.mid(2, 4));
            // Overwrites padding in place, so the answer keeps its 66 bytes as long as the
            // requested range lies within the record and is no longer than 60 bytes.
            answer.replace(6, dat.at(4), record.mid(offset, dat.at(4)));
            m_client->on_data_in(answer);
        } else if (dat.at(0) == 0x05) {
            m_client->on_data_in(parameter_answer);
        }
    }

    ModuleClient *m_client;
};

class TestModuleClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_model()
    {
        ModuleClient client;
        ScriptedModule module(&client);
        module.drop = 2;
        QSignalSpy model(&client, &ModuleClient::model_read);
        client.read_model();
        QVERIFY(model.wait(1000));
        QCOMPARE(model.first().first().toString(), QString("PX30-RTU-MT"));
        QCOMPARE(module.requests.size(), 3);  // resent until answered
        QVERIFY(!client.busy());
    }

    void reads_status_record()
    {
        ModuleClient client;
        ScriptedModule module(&client);
        module.drop = 1;
        QSignalSpy done(&client, &ModuleClient::status_read);
        client.read_status();
        QVERIFY(done.wait(1000));
        QCOMPARE(client.status_record().bytes(), module.record);
    }

    void parameter_command_sent_once_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("success");
        QTest::newRow("accepted") << answer_with(QByteArray::fromHex("05BB")) << true;
        QTest::newRow("refused") << answer_with(QByteArray::fromHex("0500")) << false;
    }

    void parameter_command_sent_once()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, success);
        ModuleClient client;
        ScriptedModule module(&client);
        module.parameter_answer = answer;
        QSignalSpy result(&client, &ModuleClient::parameter_result);
        client.send_parameter_command(ParameterCommand::Restart);
        QVERIFY(result.wait(1000));
        QCOMPARE(result.first().first().toBool(), success);
        // Comparing the whole list checks the number of requests as well as their bytes, so a
        // refusal must not cause a second send either.
        QCOMPARE(module.requests, QList<QByteArray>({ParameterCommand::build(2)}));
    }

    void silent_module_fails_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("model") << 0;
        QTest::newRow("status") << 1;
        QTest::newRow("parameter") << 2;
    }

    void silent_module_fails()
    {
        QFETCH(int, operation);
        ModuleClient client;
        ScriptedModule module(&client);
        module.silent = true;
        QSignalSpy failed(&client, &ModuleClient::failed);
        if (operation == 0)
            client.read_model();
        else if (operation == 1)
            client.read_status();
        else
            client.send_parameter_command(ParameterCommand::Save, {});
        QVERIFY(failed.wait(2000));
        QVERIFY(!client.busy());
        if (operation == 2)
            QCOMPARE(module.requests.size(), 1);
        else
            QVERIFY(module.requests.size() > 2);
    }

    void stray_answer_when_idle_is_ignored()
    {
        ModuleClient client;
        QSignalSpy model(&client, &ModuleClient::model_read);
        client.on_data_in(answer_with("xx"));
        QCOMPARE(model.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestModuleClient)
#include "tst_moduleclient.moc"
