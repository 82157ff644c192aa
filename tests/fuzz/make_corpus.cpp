// Writes the seed corpora of the fuzz targets from a real conversation with
// the simulated module: the frames it sent while being identified, asked for
// its version texts, its status record, a parameter command, a calibration,
// and while receiving a firmware image.
//   make_corpus CORPUS_DIR      (ORVANE_BIN_DIR names the directory of orvane-modsim)
#include "ModSim.h"
#include "TestImage.h"
#include "firmware/FirmwareSnapshot.h"
#include "firmware/VersionBlock.h"
#include "iomodule/CalibrationCommand.h"
#include "iomodule/ParameterCommand.h"
#include "iomodule/StatusDownload.h"
#include "iomodule/SyncPayloads.h"
#include "link/FrameCodec.h"
#include "link/PortSession.h"
#include "link/TelnetComPort.h"
#include "link/VxPtl.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray application_image(int size)
{
    return test_image::make(size, "PX30-RTU-MT", test_image::version_block("APP.PX30", "V2.0.0", "QH-PX30"));
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Files are named after their content, as libFuzzer names its own.
void add_seed(const QString &corpus, const QByteArray &bytes)
{
    QDir().mkpath(corpus);
    const QString name = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    write_file(QDir(corpus).filePath(name), bytes);
}

// Payloads the module sent (log lines "out HEX"), in order.
QList<QByteArray> module_payloads(const ModSim &sim)
{
    QList<QByteArray> payloads;
    for (const QString &line : sim.log_lines("out "))
        payloads.append(QByteArray::fromHex(line.mid(4).toLatin1()));
    return payloads;
}

QByteArray piece(const QByteArray &payload, bool raw = false)
{
    return char((raw ? 0x80 : 0) | payload.size()) + payload;
}

class Conversation
{
public:
    explicit Conversation(ModSim &sim) : m_session(sim.device()) {}

    bool start()
    {
        if (!m_session.open())
            return false;
        m_session.engine()->set_answer_timeout_ms(300);
        QSignalSpy started(m_session.engine(), &VxPtl::show_firmware_finished);
        m_session.start();
        return started.wait(5000);
    }

    // Sends and waits for one answer of the given kind.
    QByteArray ask_common(const QByteArray &data)
    {
        QSignalSpy answer(m_session.engine(), &VxPtl::show_com_data);
        m_session.engine()->send_common_data(data);
        return answer.wait(2000) ? answer.at(0).at(0).toByteArray() : QByteArray();
    }

    QByteArray ask_info(const QByteArray &data)
    {
        QSignalSpy answer(m_session.engine(), &VxPtl::show_info_data);
        m_session.engine()->send_query_info_data(data);
        return answer.wait(2000) ? answer.at(0).at(0).toByteArray() : QByteArray();
    }

    // The update job, as both programs run it: its outcome's code, -1 when
    // none came.
    int update(const QByteArray &image)
    {
        QSignalSpy ended(m_session.engine(), &VxPtl::update_outcome);
        m_session.engine()->start_update_job(
            std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::from_bytes(image)), {});
        return ended.wait(30000) ? ended.at(0).at(0).value<UpdateOutcome>().code : -1;
    }

private:
    PortSession m_session;
};

// Identification, both info queries, the whole status record, a save, and a
// calibration: the answers go into the module corpus as a page-event list.
bool record_module_answers(const QString &corpus, const QStringList &sim_args)
{
    ModSim sim(sim_args);
    if (!sim.start())
        return false;
    Conversation conversation(sim);
    if (!conversation.start())
        return false;
    QByteArray events;
    const auto add = [&events](quint8 event, const QByteArray &data) {
        events += piece(char(0) + QByteArray());  // a tick before each answer
        events += piece(char(event) + data.left(126));
    };
    add(1, conversation.ask_common(SyncPayloads::identification_request()));
    add(2, conversation.ask_info(SyncPayloads::boot_info_query()));
    add(2, conversation.ask_info(SyncPayloads::application_info_query()));
    StatusDownload download;
    while (!download.complete()) {
        const QByteArray answer = conversation.ask_common(download.next_request());
        if (!download.take_answer(answer))
            return false;
        add(1, answer);
    }
    events += piece(QByteArray("\x05\x01", 2));  // open the parameter page
    events += piece(QByteArray("\x04\x01", 2));  // save
    add(1, conversation.ask_common(ParameterCommand::build(ParameterCommand::Save, {})));
    events += piece(QByteArray("\x05\x03", 2));  // open the calibration page
    events += piece(QByteArray("\x08\x01", 2));  // start
    for (int tick = 0; tick < 5; ++tick) {
        const QByteArray command = tick < 3 ? CalibrationCommand::start() : CalibrationCommand::poll();
        events += piece(QByteArray("\x08\x00", 2));
        add(1, conversation.ask_common(command));
    }
    add_seed(corpus + "/module", events);
    for (const QByteArray &payload : module_payloads(sim)) {
        add_seed(corpus + "/engine", char(0) + payload);
        add_seed(corpus + "/frame", char(0) + frame_encode(payload));
    }
    return true;
}

// A whole update: the module's answers in order are the update corpus. The
// image is fuzz_update's.
bool record_update(const QString &corpus, const QStringList &sim_args, int expected_code = 0)
{
    const QByteArray image = application_image(1800);
    add_seed(corpus + "/image", image);
    ModSim sim(sim_args);
    if (!sim.start())
        return false;
    Conversation conversation(sim);
    if (!conversation.start() || conversation.update(image) != expected_code)
        return false;
    // The run starts with the second identity query; its first answer is
    // the start-up query's.
    QByteArray answers, raw_stream;
    const QList<QByteArray> payloads = module_payloads(sim);
    for (int i = 1; i < payloads.size(); ++i) {
        answers += piece(payloads[i]);
        raw_stream += frame_encode(payloads[i]);
    }
    add_seed(corpus + "/update", answers);
    add_seed(corpus + "/frame", char(5) + raw_stream);
    add_seed(corpus + "/engine", char(0x21) + raw_stream.left(4000));
    return true;
}

void add_image_seeds(const QString &corpus)
{
    QByteArray boot = application_image(2048);
    boot.replace(VersionBlock::image_offset, 8, "KWQ.BOOT");
    add_seed(corpus + "/image", boot);
    add_seed(corpus + "/image", application_image(1700));  // model name cut short
    add_seed(corpus + "/image", application_image(1000));  // no version block
}


// What a serial device server sends: ser2net 4's opening (its options, a
// modem-state notification and its confirmation of 115200 8N1), refusals,
// and data with doubled 0xFF, CR NUL and notifications among it. The first
// byte is the harness's control byte: bit 7 opens the session first.
void add_telnet_seeds(const QString &corpus)
{
    const QByteArray ser2net_opening = QByteArray::fromHex(
        "fffb03 fffd03 fffb01 fffe01 fffd00 fffb00 fffd2c fffa2c6b00fff0"
        "fffa2c650001c200fff0 fffa2c6608fff0 fffa2c6701fff0 fffa2c6801fff0 fffa2c6901fff0");
    const QByteArray frames = QByteArray::fromHex("80ffff01ffff81 8001fffa2c6a60fff00281 0d000d0a");
    add_seed(corpus + "/telnet", char(0x80) + ser2net_opening);
    add_seed(corpus + "/telnet", char(0xC3) + ser2net_opening + frames);
    add_seed(corpus + "/telnet", char(0x85) + QByteArray::fromHex("fffe2c"));
    add_seed(corpus + "/telnet", char(0x87) + QByteArray::fromHex("fffd2c fffa2c6500002580fff0 fffa2c6607fff0"));
    add_seed(corpus + "/telnet", char(0x41) + QByteArray::fromHex("fffb01 fffd18 fffb00 0d00 fffc00 0d00 fff1fff9"));
    add_seed(corpus + "/telnet", char(0x02) + QByteArray::fromHex("01 fffa2c6bffff fff0 02 fffa2c6b00 fffb03 02"));
    // A server that asks without end until the answers owed pass their bound.
    QByteArray requests;
    for (int i = 0; i <= TelnetComPort::max_reply_bytes / 3; ++i)
        requests += QByteArray::fromHex("fffd63");
    add_seed(corpus + "/telnet", char(0x00) + requests);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus CORPUS_DIR\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    bool ok = record_module_answers(corpus, {});
    ok = ok && record_module_answers(corpus, {"--model", "PX30-8TC", "--calibration-time", "2"});
    ok = ok && record_update(corpus, {});
    ok = ok && record_update(corpus, {"--ack-fe", "--refuse-every", "5"});
    // A module left in its boot loader, which tells its model or does not.
    ok = ok && record_update(corpus, {"--start-in-boot"});
    ok = ok && record_update(corpus, {"--start-in-boot", "--boot-no-model"}, UpdateOutcome::model_mismatch);
    add_image_seeds(corpus);
    add_telnet_seeds(corpus);
    std::fprintf(stderr, ok ? "corpus written to %s\n" : "make_corpus failed; corpus in %s incomplete\n",
                 argv[1]);
    return ok ? 0 : 1;
}
