// Runs the update job, as both programs run it, against a module whose
// answers come from the input, and checks what the job sends and how it ends.
//
// The job talks to an in-memory UpdateChannel on the fuzzer's own thread: no
// engine thread, no port, no real waits. A wait with nothing received moves
// the channel's clock on by the time asked for and ends with no frame, as
// the engine's timed wait would; the job measures its answer times and the
// run check's limit on that clock (UpdateChannel::clock_ms), so a run does
// the same whatever the machine's load.
//
// The input is a list of pieces (FuzzSupport.h); every request the job sends
// is answered with the next piece: as the payload of a well-formed frame,
// or, with the piece's flag set, as raw bytes (broken checks, several
// frames, noise). Once the pieces run out nothing answers any more.
//
// Expectations:
// - start requests announce the image's true size and check value, boot-in
//   requests carry the identity's check value, packets carry the image;
// - no wait is longer than the answer time;
// - a job ends with an outcome and a module state that fits it; one that
//   ends in success has had the module's model, equal to the image's, sent
//   every packet after a correct start, received a valid end confirmation
//   after the last packet and, after the reboot, the image's version block.
#include "FuzzSupport.h"

#include "TestImage.h"

#include "firmware/Check16.h"
#include "firmware/FirmwareSnapshot.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/UpdateChannel.h"
#include "firmware/UpdateJob.h"
#include "firmware/VersionBlock.h"
#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"

#include <QVector>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int image_size = 1800;  // 29 packets, the last one 8 bytes
constexpr int packet_count = (image_size + FirmwareUpdate::packet_size - 1) / FirmwareUpdate::packet_size;
constexpr int answer_time_ms = 3000;
constexpr int max_queued_bodies = 1024;

// The image of the seed corpus (make_corpus.cpp), so its recorded answers
// carry this image's version block after the reboot.
const QByteArray image =
    test_image::make(image_size, "PX30-RTU-MT", test_image::version_block("APP.PX30", "V2.0.0", "QH-PX30"));
const FirmwareSnapshot snapshot = FirmwareSnapshot::from_bytes(image);
const quint16 image_check = check16(image);

// The bytes every packet must carry: the image, 0xFF past its end.
QByteArray make_packet_bytes()
{
    QByteArray bytes = image;
    bytes.append(QByteArray(packet_count * FirmwareUpdate::packet_size - image_size, char(0xFF)));
    return bytes;
}

const QByteArray packet_bytes = make_packet_bytes();

// "XX-XX-...-XX": twelve pairs of upper-case hex digits.
bool is_identity_text(const QString &text)
{
    if (text.size() != 12 * 3 - 1)
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (i % 3 == 2 ? c != '-' : !hex)
            return false;
    }
    return true;
}

// The module side of one run: answers from the input, and what the job
// sent and received.
class FakeModuleChannel : public UpdateChannel
{
public:
    FakeModuleChannel(const uint8_t *data, size_t size) : m_pieces(data, size) {}

    void msg_push(QByteArray payload) override
    {
        // The request goes through the codec as it would on the line.
        check_request(payload_of(frame_encode(payload)));
        const QByteArray *piece = nullptr;
        bool raw = false;
        if (!m_pieces.next(piece, raw))
            return;
        const auto sink = [this](QByteArray body) { receive(std::move(body)); };
        if (raw)
            m_assembler.feed(*piece, sink);
        else
            m_assembler.feed(frame_encode(*piece), sink);
    }

    bool take_frame(QByteArray &out, int timeout_ms) override
    {
        // Frames arrive at once and only an empty wait moves the clock, so
        // even a wait that went past a frame it did not await has the whole
        // answer time left.
        fuzz::require(timeout_ms >= 0 && timeout_ms <= answer_time_ms, "no wait longer than the answer time");
        out.clear();
        if (m_queue.isEmpty()) {
            m_clock_ms += timeout_ms;
            return false;
        }
        out = m_queue.takeFirst();
        const bool valid = frame_check(out);
        if (valid && m_reboot_sent && out.startsWith(char(update_requests::code_info))
            && VersionBlock(out.mid(1, VersionBlock::size)) == snapshot.version_block())
            m_image_block_after_reboot = true;
        return valid;
    }

    void discard_received() override
    {
        m_queue.clear();
        m_assembler.reset();
    }

    bool is_running() const override { return true; }
    int answer_timeout_ms() const override { return answer_time_ms; }
    qint64 clock_ms() const override { return m_clock_ms; }

    void report_identity(const QString &text) override
    {
        fuzz::require(is_identity_text(text), "identity as twelve hex pairs");
    }
    void report_progress(uchar percent) override { fuzz::require(percent <= 100, "progress at most 100"); }

    bool end_confirmed_after_transfer() const { return m_end_confirmed_after_transfer; }
    bool image_block_after_reboot() const { return m_image_block_after_reboot; }

private:
    static QByteArray payload_of(const QByteArray &frame)
    {
        QByteArray body;
        FrameAssembler assembler;
        assembler.feed(frame, [&body](QByteArray b) { body = std::move(b); });
        fuzz::require(frame_check(body), "the procedure's payloads make well-formed frames");
        return body;
    }

    void receive(QByteArray body)
    {
        if (m_queue.size() >= max_queued_bodies)
            return;
        if (m_all_packets_sent && is_end_confirmation(body))
            m_end_confirmed_after_transfer = true;
        m_queue.append(std::move(body));
    }

    static bool is_end_confirmation(const QByteArray &body)
    {
        // Looks at the first bytes before checking the copy: most bodies are
        // something else.
        if (body.size() < 3 || quint8(body.at(0)) != update_requests::code_update_answer
            || quint8(body.at(1)) != FirmwareUpdate::step_end)
            return false;
        QByteArray payload = body;
        return frame_check(payload);
    }

    void check_start_request(const QByteArray &request)
    {
        const quint32 size = qFromLittleEndian<quint32>(request.constData() + 2);
        const quint16 check = qFromLittleEndian<quint16>(request.constData() + 6);
        fuzz::require(size == quint32(image.size()) && check == image_check, "start announces the image");
        m_correct_start_seen = true;
        m_packet_sent.fill(false);
        m_all_packets_sent = false;
    }

    void check_packet_request(const QByteArray &request)
    {
        const quint32 number = qFromLittleEndian<quint32>(request.constData() + 2 + 64);
        fuzz::require(number < quint32(packet_count), "no packet beyond the image");
        fuzz::require(m_correct_start_seen, "packets only after a start");
        const char *expected = packet_bytes.constData() + number * FirmwareUpdate::packet_size;
        fuzz::require(std::memcmp(request.constData() + 2, expected, FirmwareUpdate::packet_size) == 0,
                      "packet carries the image bytes");
        m_packet_sent[int(number)] = true;
        m_all_packets_sent = !m_packet_sent.contains(false);
    }

    static void check_boot_in_request(const QByteArray &request)
    {
        const quint16 check = qFromLittleEndian<quint16>(request.constData() + 14);
        fuzz::require(check == check16(request.constData() + 2, FirmwareUpdate::identity_size),
                      "boot-in carries the identity's check value");
    }

    void check_request(const QByteArray &payload)
    {
        fuzz::require(payload.size() >= 2, "requests have a code and a sub-code");
        if (quint8(payload.at(0)) == update_requests::code_query) {
            fuzz::require(payload.size() == 2 && (payload.at(1) == 0x02 || payload.at(1) == 0x00),
                          "only identity and version queries");
            return;
        }
        if (quint8(payload.at(0)) == protocol::code_common) {
            fuzz::require(payload == protocol::model_query(), "only the identification");
            return;
        }
        fuzz::require(quint8(payload.at(0)) == update_requests::code_update_step && payload.size() == 70,
                      "70-byte steps");
        switch (quint8(payload.at(1))) {
        case FirmwareUpdate::step_boot_in: check_boot_in_request(payload); break;
        case FirmwareUpdate::step_start: check_start_request(payload); break;
        case FirmwareUpdate::step_packet: check_packet_request(payload); break;
        case FirmwareUpdate::step_end: break;
        case FirmwareUpdate::step_reboot: m_reboot_sent = true; break;
        default: fuzz::require(false, "known update step");
        }
    }

    fuzz::Pieces m_pieces;
    FrameAssembler m_assembler;
    QVector<QByteArray> m_queue;
    qint64 m_clock_ms = 0;  // moved on only by the waits that end with nothing received
    bool m_correct_start_seen = false;
    QVector<bool> m_packet_sent = QVector<bool>(packet_count, false);
    bool m_all_packets_sent = false;
    bool m_end_confirmed_after_transfer = false;
    bool m_reboot_sent = false;
    bool m_image_block_after_reboot = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application(argc, argv);
    fuzz::require(snapshot.is_usable(), "the image is an application image");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using State = UpdateOutcome::ModuleState;
    FakeModuleChannel channel(data, size);
    UpdateJob job(&channel, std::make_shared<const FirmwareSnapshot>(snapshot), {});
    const UpdateOutcome outcome = job.run();
    fuzz::require(outcome.code >= 0 && outcome.code <= UpdateOutcome::firmware_not_running, "a known code");
    fuzz::require(!outcome.text.isEmpty(), "every ending has its text");
    if (outcome.code == UpdateOutcome::model_mismatch || outcome.code == UpdateOutcome::no_answer)
        fuzz::require(outcome.state == (outcome.found_in_boot_loader ? State::boot_loader : State::earlier_application),
                      "a refusal leaves the module as it was");
    if (outcome.succeeded()) {
        fuzz::require(outcome.model_told && outcome.module_model == outcome.image_model,
                      "success only for a module of the image's model");
        fuzz::require(channel.end_confirmed_after_transfer(),
                      "success only after a full transfer and its end confirmation");
        fuzz::require(channel.image_block_after_reboot(), "success only once the module runs the image");
        fuzz::require(outcome.state == State::new_image, "success leaves the new image running");
    }
    return 0;
}
