// Runs the firmware update procedure against a module whose answers come
// from the input, and checks what the procedure sends and what it reports.
//
// The input is a list of pieces (FuzzSupport.h); every request the procedure
// sends is answered with the next piece: as the payload of a well-formed
// frame, or, with the piece's flag set, as raw bytes (broken checks, several
// frames, noise). Once the pieces run out nothing answers any more.
//
// Expectations:
// - start requests announce the image's true size and check value, boot-in
//   requests carry the identity's check value, packets carry the image;
// - a run that reports success has sent every packet after a correct start
//   and received a valid end confirmation after the last packet.
#include "FuzzSupport.h"

#include "firmware/Check16.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/VersionBlock.h"
#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "link/VxPtl.h"

#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QVector>
#include <QtEndian>

#include <atomic>
#include <memory>

namespace {

constexpr int image_size = 1800;  // 29 packets, the last one 8 bytes
constexpr int packet_count = (image_size + FirmwareUpdate::packet_size - 1) / FirmwareUpdate::packet_size;

QByteArray make_image()
{
    QByteArray image(image_size, '\0');
    for (int i = 0; i < image_size; ++i)
        image[i] = char((i * 7 + i / 5) & 0xFF);
    QByteArray block(VersionBlock::size, '\0');
    block.replace(0, 8, "APP.PX30");
    block.replace(22, 6, "V1.0.0");
    block.replace(52, 7, "QH-PX30");
    image.replace(VersionBlock::image_offset, VersionBlock::size, block);
    return image;
}

const QByteArray image = make_image();

// What the simulated module saw and said during one run. Touched only by
// the worker thread while a run is under way.
struct Session
{
    QVector<QByteArray> answers;
    QVector<bool> answer_is_raw;
    int next_answer = 0;

    FrameAssembler module_view;  // what the engine receives, cut the same way
    bool correct_start_seen = false;
    QVector<bool> packet_sent = QVector<bool>(packet_count, false);
    bool all_packets_sent = false;
    bool end_confirmed_after_transfer = false;
    int outcome_error = -1;  // 0 success, else the error code
};

std::unique_ptr<Session> session;
VxPtl *engine = nullptr;
QSemaphore run_done;
std::atomic<bool> startup_done{false};

QByteArray payload_of(const QByteArray &frame)
{
    QByteArray body;
    FrameAssembler assembler;
    assembler.feed(frame, [&body](QByteArray b) { body = std::move(b); });
    fuzz::require(frame_check(body), "the engine sends well-formed frames");
    return body;
}

void check_start_request(const QByteArray &request)
{
    const quint32 size = qFromLittleEndian<quint32>(request.constData() + 2);
    const quint16 check = qFromLittleEndian<quint16>(request.constData() + 6);
    fuzz::require(size == quint32(image.size()) && check == check16(image), "start announces the image");
    session->correct_start_seen = true;
    session->packet_sent.fill(false);
    session->all_packets_sent = false;
}

void check_packet_request(const QByteArray &request)
{
    const quint32 number = qFromLittleEndian<quint32>(request.constData() + 2 + 64);
    fuzz::require(number < quint32(packet_count), "no packet beyond the image");
    fuzz::require(session->correct_start_seen, "packets only after a start");
    QByteArray expected = image.mid(int(number) * 64, 64);
    expected.append(QByteArray(64 - expected.size(), char(0xFF)));
    fuzz::require(request.mid(2, 64) == expected, "packet carries the image bytes");
    session->packet_sent[int(number)] = true;
    session->all_packets_sent = !session->packet_sent.contains(false);
}

void check_boot_in_request(const QByteArray &request)
{
    const QByteArray identity = request.mid(2, 12);
    const quint16 check = qFromLittleEndian<quint16>(request.constData() + 14);
    fuzz::require(check == check16(identity), "boot-in carries the identity's check value");
}

void check_request(const QByteArray &payload)
{
    fuzz::require(payload.size() >= 2, "requests have a code and a sub-code");
    if (quint8(payload.at(0)) == VxPtl::code_query) {
        fuzz::require(payload == QByteArray::fromHex("0002") || payload == QByteArray::fromHex("0000"),
                      "only identity and version queries");
        return;
    }
    fuzz::require(quint8(payload.at(0)) == VxPtl::code_update_step && payload.size() == 70, "70-byte steps");
    switch (quint8(payload.at(1))) {
    case FirmwareUpdate::step_boot_in: check_boot_in_request(payload); break;
    case FirmwareUpdate::step_start: check_start_request(payload); break;
    case FirmwareUpdate::step_packet: check_packet_request(payload); break;
    case FirmwareUpdate::step_end:
    case FirmwareUpdate::step_reboot: break;
    default: fuzz::require(false, "known update step");
    }
}

void note_answer_bodies(const QByteArray &bytes)
{
    session->module_view.feed(bytes, [](QByteArray body) {
        if (frame_check(body) && body.size() >= 2 && quint8(body.at(0)) == VxPtl::code_update_answer
            && quint8(body.at(1)) == FirmwareUpdate::step_end && session->all_packets_sent)
            session->end_confirmed_after_transfer = true;
    });
}

void answer(const QByteArray &frame)
{
    const QByteArray payload = payload_of(frame);
    // Heartbeat answers of the dispatch loop between runs are no requests.
    if (payload.startsWith(char(VxPtl::code_heartbeat_answer)) || !startup_done.load())
        return;
    check_request(payload);
    if (session->next_answer >= session->answers.size())
        return;
    const int i = session->next_answer++;
    const QByteArray bytes = session->answer_is_raw[i] ? session->answers[i] : frame_encode(session->answers[i]);
    note_answer_bodies(bytes);
    engine->msg_receive(bytes);
}

void finish_run(int error)
{
    if (!startup_done.exchange(true))
        return;  // the engine's own start-up query
    session->outcome_error = error;
    run_done.release();
}

void connect_engine()
{
    QObject::connect(engine, &VxPtl::msg_frame_push, engine, &answer, Qt::DirectConnection);
    QObject::connect(engine, &VxPtl::show_firmware_finished, engine, [] { finish_run(0); }, Qt::DirectConnection);
    QObject::connect(engine, &VxPtl::show_firmware_err_info, engine, [](uchar e) {
        fuzz::require(e >= 1 && e <= 9, "error codes 1 to 9");
        finish_run(e);
    }, Qt::DirectConnection);
    QObject::connect(engine, &VxPtl::show_firmware_update, engine,
                     [](uchar p) { fuzz::require(p <= 100, "progress at most 100"); }, Qt::DirectConnection);
    QObject::connect(engine, &VxPtl::show_device_mac, engine, [](const QString &mac) {
        static const QRegularExpression pattern("^[0-9A-F]{2}(-[0-9A-F]{2}){11}$");
        fuzz::require(pattern.match(mac).hasMatch(), "identity as twelve hex pairs");
    }, Qt::DirectConnection);
}

void start_engine()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("user.bin");
    QFile file(path);
    fuzz::require(file.open(QIODevice::WriteOnly) && file.write(image) == image.size(), "image written");
    file.close();

    engine = new VxPtl;
    // Answers are queued before the procedure waits for them, so it never
    // needs to wait; nothing queued means no answer.
    engine->set_answer_timeout_ms(0);
    engine->set_firmware_path(path);
    connect_engine();
    engine->start();
    while (!startup_done.load())
        QThread::msleep(1);
}

void load_answers(Session &s, const uint8_t *data, size_t size)
{
    fuzz::Pieces pieces(data, size);
    QByteArray piece;
    bool raw = false;
    while (pieces.next(piece, raw)) {
        s.answers.append(piece);
        s.answer_is_raw.append(raw);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application(argc, argv);
    start_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto next = std::make_unique<Session>();
    load_answers(*next, data, size);
    session = std::move(next);
    engine->request_update();
    run_done.acquire();
    if (session->outcome_error == 0)
        fuzz::require(session->end_confirmed_after_transfer,
                      "success only after a full transfer and its end confirmation");
    return 0;
}
