// Feeds arbitrary bytes to a running protocol engine, the way the serial link
// hands over what the port read, and checks every signal the worker's
// dispatch emits: fixed data lengths, decoded display states in range, and
// the one fixed answer to a heartbeat.
//
// The first input byte chooses the form: even sends the rest as the payload
// of one well-formed frame, odd sends the rest as raw bytes, cut into chunks
// of a length taken from the same byte. A marker frame follows every input;
// its arrival shows that the worker has dispatched everything before it.
#include "FuzzSupport.h"

#include "link/FrameCodec.h"
#include "link/VxPtl.h"

#include <QSemaphore>

#include <atomic>

namespace {

VxPtl *engine = nullptr;
QSemaphore marker_seen;
QSemaphore startup_done;
std::atomic<quint32> marker_number{0};

QByteArray marker_data(quint32 number)
{
    QByteArray data("\xA5\x5A\xC3", 3);
    data.append(reinterpret_cast<const char *>(&number), 4);
    return data;
}

void check_display_state_signals()
{
    QObject::connect(engine, &VxPtl::show_arrow_notice, engine, [](uchar dir, uchar status) {
        fuzz::require(dir <= 1 && status <= 3, "arrow notice in range");
    }, Qt::DirectConnection);
    QObject::connect(engine, &VxPtl::show_func_notice, engine, [](uchar func, uchar status) {
        fuzz::require(func < 8 && status <= 1, "function notice in range");
    }, Qt::DirectConnection);
    QObject::connect(engine, &VxPtl::show_floor_notice, engine, [](const QString &text) {
        // Three characters, or a number of at most 255 * 111.
        fuzz::require(text.size() <= 5, "floor text of at most five characters");
    }, Qt::DirectConnection);
}

void check_data_signals()
{
    QObject::connect(engine, &VxPtl::show_com_data, engine, [](const QByteArray &d) {
        fuzz::require(d.size() == 66, "0x0E data of 66 bytes");
    }, Qt::DirectConnection);
    QObject::connect(engine, &VxPtl::show_info_data, engine, [](const QByteArray &d) {
        fuzz::require(d.size() == 64, "0x01 data of 64 bytes");
    }, Qt::DirectConnection);
    QObject::connect(engine, &VxPtl::show_input_notice, engine, [](const QByteArray &d) {
        fuzz::require(d.size() == 16, "0x0B data of 16 bytes");
    }, Qt::DirectConnection);
    QObject::connect(engine, &VxPtl::show_test_result, engine, [](const QByteArray &d) {
        fuzz::require(d.size() == 7, "0x07 data of 7 bytes");
        if (d == marker_data(marker_number.load()))
            marker_seen.release();
    }, Qt::DirectConnection);
}

void check_sent_frames()
{
    static const QByteArray identity_query = frame_encode(QByteArray::fromHex("0002"));
    static const QByteArray heartbeat_answer = QByteArray::fromHex("800AAA2081");
    QObject::connect(engine, &VxPtl::msg_frame_push, engine, [](const QByteArray &frame) {
        fuzz::require(frame == identity_query || frame == heartbeat_answer,
                      "only the start-up query and heartbeat answers are sent");
    }, Qt::DirectConnection);
}

void start_engine()
{
    engine = new VxPtl;
    // No module answers the start-up query; without waits it fails at once.
    engine->set_answer_timeout_ms(0);
    check_display_state_signals();
    check_data_signals();
    check_sent_frames();
    QObject::connect(engine, &VxPtl::show_firmware_err_info, engine,
                     [](uchar) { startup_done.release(); }, Qt::DirectConnection);
    engine->start();
    startup_done.acquire();
}

// The queue drops bodies beyond its limit; an input made of many tiny frames
// must not push the marker out.
void let_worker_catch_up()
{
    while (engine->queued_frames() > VxPtl::max_queued_frames / 2)
        QThread::yieldCurrentThread();
}

void feed(const uint8_t *data, size_t size)
{
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if ((data[0] & 1) == 0) {
        engine->msg_receive(frame_encode(rest));
        return;
    }
    const int chunk = (data[0] >> 1) + 1;
    for (int pos = 0; pos < rest.size(); pos += chunk) {
        engine->msg_receive(rest.mid(pos, chunk));
        let_worker_catch_up();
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
    if (size > 0)
        feed(data, size);
    // An end byte closes a frame the input left open, so the marker frame
    // starts cleanly.
    const quint32 number = marker_number.fetch_add(1) + 1;
    engine->msg_receive(QByteArray(1, frame::end_byte) + frame_encode(char(VxPtl::code_test_result) + marker_data(number)));
    marker_seen.acquire();
    fuzz::require(engine->is_running(), "engine keeps running");
    return 0;
}
