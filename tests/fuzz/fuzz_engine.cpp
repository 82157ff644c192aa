// Feeds arbitrary bytes to the protocol engine, the way the serial link
// hands over what the port read, and checks every signal its dispatch
// emits: fixed data lengths, decoded display states in range, and the one
// fixed answer to a heartbeat.
//
// The engine runs on the fuzzer's own thread: no worker thread, no waits.
// After each chunk it dispatches what the chunk completed, as its worker
// would, so the receive queue stays as short as on a real line.
//
// The first input byte chooses the form: even sends the rest as the payload
// of one well-formed frame, odd sends the rest as raw bytes, cut into chunks
// of a length taken from the same byte. The custom mutator keeps most raw
// streams made of well-formed frames of the codes the engine dispatches,
// and now and then makes one a flood: a frame of the input, or a new one,
// repeated to the longest input, as a module sends that never stops (valid
// identity answers, heartbeats, notices). A flood is dispatched as it comes
// in, its receive queue inside the limit after every chunk.
#include "FramedMutator.h"
#include "FuzzSupport.h"

#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "link/VxPtl.h"

#include <cstring>
#include <random>

namespace {

// The engine with its worker loop's steps in the harness's hands.
class DrivenEngine : public VxPtl
{
public:
    using VxPtl::start_running;

    void dispatch_queued()
    {
        fuzz::require(queued_frames() <= max_queued_frames, "receive queue inside its limit");
        while (queued_frames() > 0)
            dispatch_next_frame(0);
    }
};

// What the dispatch of one input emitted.
struct Emitted
{
    int arrow = 0;
    int floor = 0;
    int data = 0;  // 0x01, 0x07, 0x0B and 0x0E signals
    int heartbeat_answers = 0;
};

DrivenEngine *engine = nullptr;
Emitted emitted;

void check_display_state_signals()
{
    QObject::connect(engine, &VxPtl::show_arrow_notice, [](uchar dir, uchar status) {
        fuzz::require(dir <= 1 && status <= 3, "arrow notice in range");
        ++emitted.arrow;
    });
    QObject::connect(engine, &VxPtl::show_func_notice, [](uchar func, uchar status) {
        fuzz::require(func < 8 && status <= 1, "function notice in range");
    });
    QObject::connect(engine, &VxPtl::show_floor_notice, [](const QString &text) {
        // Three characters, or a number of at most 255 * 111.
        fuzz::require(text.size() <= 5, "floor text of at most five characters");
        ++emitted.floor;
    });
}

void check_data_signals()
{
    QObject::connect(engine, &VxPtl::show_com_data, [](const QByteArray &d) {
        fuzz::require(d.size() == 66, "0x0E data of 66 bytes");
        ++emitted.data;
    });
    QObject::connect(engine, &VxPtl::show_info_data, [](const QByteArray &d) {
        fuzz::require(d.size() == 64, "0x01 data of 64 bytes");
        ++emitted.data;
    });
    QObject::connect(engine, &VxPtl::show_input_notice, [](const QByteArray &d) {
        fuzz::require(d.size() == 16, "0x0B data of 16 bytes");
        ++emitted.data;
    });
    QObject::connect(engine, &VxPtl::show_test_result, [](const QByteArray &d) {
        fuzz::require(d.size() == 7, "0x07 data of 7 bytes");
        ++emitted.data;
    });
}

void check_sent_frames()
{
    static const QByteArray heartbeat_answer = QByteArray::fromHex("800AAA2081");
    QObject::connect(engine, &VxPtl::msg_frame_push, [](const QByteArray &frame) {
        fuzz::require(frame == heartbeat_answer, "only heartbeat answers are sent");
        ++emitted.heartbeat_answers;
    });
}

// One well-formed frame is dispatched exactly once, by its code, when its
// body fits the assembler's limit on the line (escapes included); a longer
// one is dropped whole.
void check_single_frame(const QByteArray &payload, int body_on_line)
{
    const bool fits = body_on_line <= FrameAssembler::max_body_length;
    const int code = payload.isEmpty() || !fits ? -1 : quint8(payload.at(0));
    const bool is_data = code == VxPtl::code_info || code == VxPtl::code_test_result
                         || code == VxPtl::code_input_notice || code == VxPtl::code_common_answer;
    fuzz::require(emitted.data == (is_data ? 1 : 0), "one data signal for a data frame");
    fuzz::require(emitted.heartbeat_answers == (code == VxPtl::code_heartbeat ? 1 : 0),
                  "one answer for a heartbeat");
    const int display = code == VxPtl::code_display_state ? 1 : 0;
    fuzz::require(emitted.arrow == display && emitted.floor == display, "one display state for a 0x08 frame");
}

void feed(const uint8_t *data, size_t size)
{
    const QByteArray rest = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if ((data[0] & 1) == 0) {
        const QByteArray frame = frame_encode(rest);
        engine->msg_receive(frame);
        engine->dispatch_queued();
        check_single_frame(rest, frame.size() - 2);
        return;
    }
    const int chunk = (data[0] >> 1) + 1;
    static fuzz::RawView view;
    for (int pos = 0; pos < rest.size(); pos += chunk) {
        const int n = qMin(chunk, rest.size() - pos);
        engine->msg_receive(view.show(data + 1 + pos, size_t(n)));
        engine->dispatch_queued();
    }
}

// Fills the stream behind the form byte with one frame over and over, up to
// `max_size`: the first well-formed frame of the input, or when there is
// none a frame of a code the engine dispatches with data from `seed`.
size_t make_flood(uint8_t *data, size_t size, size_t max_size, unsigned int seed)
{
    static const quint8 codes[] = {VxPtl::code_info, VxPtl::code_heartbeat, VxPtl::code_display_state,
                                   VxPtl::code_input_notice, VxPtl::code_common_answer};
    QByteArray frame;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size > 0 ? size - 1 : 0));
    const int start = stream.indexOf(frame::start_byte);
    const int stop = start < 0 ? -1 : stream.indexOf(frame::end_byte, start + 1);
    if (stop > start)
        frame = stream.mid(start, stop - start + 1);
    if (frame.isEmpty() || frame.size() > int(max_size) / 2) {
        std::minstd_rand random(seed);
        QByteArray payload(1, char(codes[random() % (sizeof codes)]));
        const int length = int(random() % 67);
        for (int i = 0; i < length; ++i)
            payload.append(char(random()));
        frame = frame_encode(payload);
    }
    size_t written = 1;
    data[0] |= 1;
    while (written + size_t(frame.size()) <= max_size) {
        std::memcpy(data + written, frame.constData(), size_t(frame.size()));
        written += size_t(frame.size());
    }
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application(argc, argv);
    engine = new DrivenEngine;
    check_display_state_signals();
    check_data_signals();
    check_sent_frames();
    engine->start_running();
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size, unsigned int seed)
{
    static const fuzz::FramedMutator mutator(1, {
        {VxPtl::code_info, 64}, {VxPtl::code_test_result, 7}, {VxPtl::code_display_state, 9},
        {VxPtl::code_heartbeat, 0}, {VxPtl::code_input_notice, 16}, {VxPtl::code_common_answer, 66},
    });
    // A payload input stays one; the rest become streams of frames.
    if (size > 0 && (data[0] & 1) == 0 && seed % 4 == 0)
        return LLVMFuzzerMutate(data, size, max_size);
    if (size > 0 && !fuzz::FramedMutator::plain_only())
        data[0] |= 1;
    if (max_size > 1 && !fuzz::FramedMutator::plain_only() && seed % 16 == 1)
        return make_flood(data, size, max_size, seed);
    return mutator.mutate(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    emitted = {};
    if (size > 0)
        feed(data, size);
    // An end byte closes a frame the input left open, so the next input
    // starts cleanly.
    static const QByteArray end(1, frame::end_byte);
    engine->msg_receive(end);
    engine->dispatch_queued();
    return 0;
}
