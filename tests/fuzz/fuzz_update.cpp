// Runs the firmware update procedure against a module whose answers come
// from the input, and checks what the procedure sends and what it reports.
//
// The procedure talks to an in-memory UpdateChannel on the fuzzer's own
// thread: no engine thread, no port, no real waits. A wait with nothing
// received moves the channel's clock on by the time asked for and ends with
// no frame, as the engine's timed wait would; the procedure measures its
// answer times on that clock (UpdateChannel::clock_ms), so a run does the
// same whatever the machine's load.
//
// The input is a list of pieces (FuzzSupport.h); every request the procedure
// sends is answered with the next piece: as the payload of a well-formed
// frame, or, with the piece's flag set, as raw bytes (broken checks, several
// frames, noise). Once the pieces run out nothing answers any more.
//
// Expectations:
// - start requests announce the image's true size and check value, boot-in
//   requests carry the identity's check value, packets carry the image;
// - every wait has the answer time as its limit;
// - a run reports exactly one outcome; one that reports success has sent
//   every packet after a correct start and received a valid end
//   confirmation after the last packet.
#include "FuzzSupport.h"

#include "firmware/Check16.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/UpdateChannel.h"
#include "firmware/VersionBlock.h"
#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int image_size = 1800;  // 29 packets, the last one 8 bytes
constexpr int packet_count = (image_size + FirmwareUpdate::packet_size - 1) / FirmwareUpdate::packet_size;
constexpr int answer_time_ms = 3000;
constexpr int max_queued_bodies = 1024;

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

// The module side of one run: answers from the input, and what the
// procedure sent and reported.
class FakeModuleChannel : public UpdateChannel
{
public:
    FakeModuleChannel(const QString &image_path, const uint8_t *data, size_t size)
        : m_image_path(image_path), m_pieces(data, size)
    {
    }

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
        fuzz::require(timeout_ms == answer_time_ms, "every wait has the answer time as its limit");
        out.clear();
        if (m_queue.isEmpty()) {
            m_clock_ms += timeout_ms;
            return false;
        }
        out = m_queue.takeFirst();
        return frame_check(out);
    }

    void discard_received() override
    {
        m_queue.clear();
        m_assembler.reset();
    }

    bool is_running() const override { return true; }
    QString firmware_path() const override { return m_image_path; }
    int answer_timeout_ms() const override { return answer_time_ms; }
    qint64 clock_ms() const override { return m_clock_ms; }

    void report_identity(const QString &text) override
    {
        fuzz::require(is_identity_text(text), "identity as twelve hex pairs");
    }
    void report_progress(uchar percent) override { fuzz::require(percent <= 100, "progress at most 100"); }
    void report_finished() override { report_outcome(0); }
    void report_error(uchar code) override
    {
        fuzz::require(code >= 1 && code <= 9, "error codes 1 to 9");
        report_outcome(code);
    }

    int outcome() const { return m_outcome; }
    bool end_confirmed_after_transfer() const { return m_end_confirmed_after_transfer; }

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

    void report_outcome(int outcome)
    {
        fuzz::require(m_outcome < 0, "one outcome a run");
        m_outcome = outcome;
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
        fuzz::require(quint8(payload.at(0)) == update_requests::code_update_step && payload.size() == 70,
                      "70-byte steps");
        switch (quint8(payload.at(1))) {
        case FirmwareUpdate::step_boot_in: check_boot_in_request(payload); break;
        case FirmwareUpdate::step_start: check_start_request(payload); break;
        case FirmwareUpdate::step_packet: check_packet_request(payload); break;
        case FirmwareUpdate::step_end:
        case FirmwareUpdate::step_reboot: break;
        default: fuzz::require(false, "known update step");
        }
    }

    QString m_image_path;
    fuzz::Pieces m_pieces;
    FrameAssembler m_assembler;
    QVector<QByteArray> m_queue;
    qint64 m_clock_ms = 0;  // moved on only by the waits that end with nothing received
    bool m_correct_start_seen = false;
    QVector<bool> m_packet_sent = QVector<bool>(packet_count, false);
    bool m_all_packets_sent = false;
    bool m_end_confirmed_after_transfer = false;
    int m_outcome = -1;
};

QString image_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application(argc, argv);
    const QString memory = QStringLiteral("/dev/shm");
    const QString parent = QFileInfo(memory).isWritable() ? memory : QDir::tempPath();
    static QTemporaryDir dir(parent + "/fuzz_update-XXXXXX");
    fuzz::require(dir.isValid(), "temporary directory");
    image_path = dir.filePath("user.bin");
    QFile file(image_path);
    fuzz::require(file.open(QIODevice::WriteOnly) && file.write(image) == image.size(), "image written");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FakeModuleChannel channel(image_path, data, size);
    FirmwareUpdate procedure(&channel);
    // As the engine hands it over before every run: update even when the
    // versions match.
    procedure.set_force(true);
    procedure.clear_other_options();
    procedure.run_update();
    fuzz::require(channel.outcome() >= 0, "a run reports its outcome");
    if (channel.outcome() == 0)
        fuzz::require(channel.end_confirmed_after_transfer(),
                      "success only after a full transfer and its end confirmation");
    return 0;
}
