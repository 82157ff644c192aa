#include "firmware/FirmwareUpdate.h"

#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareSnapshot.h"
#include "firmware/UpdateChannel.h"

#include <QDebug>

#include <iterator>

namespace {

using namespace update_requests;

// Writes one of the version lines, texts in the order 5, 1, 3, 4, 2.
void log_version_line(const char *label, const VersionBlock &block)
{
    qDebug("%s:%s %s %s %s %s", label, block.text(5).constData(), block.text(1).constData(),
           block.text(3).constData(), block.text(4).constData(), block.text(2).constData());
}

}  // namespace

FirmwareUpdate::FirmwareUpdate(UpdateChannel *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_firmware_path(engine->firmware_path())
{
}

void FirmwareUpdate::set_force(bool force)
{
    if (force)
        m_options |= 0x01;
    else
        m_options &= quint8(~0x01);
}

void FirmwareUpdate::clear_other_options()
{
    m_options &= 0x01;
}

bool FirmwareUpdate::running() const
{
    return m_engine->is_running();
}

bool FirmwareUpdate::stopping() const
{
    return m_engine->stop_requested();
}

void FirmwareUpdate::set_image(std::shared_ptr<const FirmwareSnapshot> image)
{
    m_image = std::move(image);
}

void FirmwareUpdate::set_identity(const QByteArray &identity)
{
    m_identity = identity;
}

bool FirmwareUpdate::wait_answer(quint8 code, QByteArray &answer, int min_size)
{
    const bool came = wait_for([code](const QByteArray &frame) {
        return !frame.isEmpty() && quint8(frame.at(0)) == code;
    }, answer);
    // An answer too short to hold what is read from it is garbled.
    if (came && answer.size() >= min_size) {
        m_tries = 0;
        return true;
    }
    ++m_tries;
    return false;
}

// Waits one answer time for a frame that `awaited` accepts. A frame that
// fails its check is taken for this request's answer, garbled: the wait ends
// and the request goes out again at once. A valid frame that is not awaited
// is no answer to this request (a late answer to an earlier one, which a
// module that was busy sends all at once, or a frame sent on its own): it is
// dropped and the wait goes on to its limit. So a burst of late answers
// cannot use up the tries of the request after them, and the run's error
// code names the step that truly failed.
bool FirmwareUpdate::wait_for(const std::function<bool(const QByteArray &)> &awaited, QByteArray &answer)
{
    const qint64 deadline = m_engine->clock_ms() + m_engine->answer_timeout_ms();
    for (;;) {
        const bool valid = m_engine->take_frame(answer, int(qMax<qint64>(deadline - m_engine->clock_ms(), 0)));
        if (valid && awaited(answer))
            return true;
        if (!valid || m_engine->clock_ms() >= deadline || !running())
            return false;
    }
}

QByteArray FirmwareUpdate::query_identity()
{
    const QByteArray request = protocol::identity_query();
    m_tries = 0;
    qDebug() << "query device mac";
    m_engine->msg_push(request);
    while (running() && m_tries < max_unanswered_waits) {
        QByteArray answer;
        if (wait_answer(code_info, answer, 1 + identity_size)) {
            const QByteArray identity = answer.right(identity_size);
            const QString text = identity_text(identity);
            qDebug().noquote() << text;
            m_engine->report_identity(text);
            return identity;
        }
        // A wait cut short by the engine's quit asks nothing more.
        if (!running() || stopping())
            break;
        qDebug() << "query device mac";
        m_engine->msg_push(request);
    }
    m_error_code = error_identity;
    qDebug() << "error:faild to get device mac";
    return {};
}

bool FirmwareUpdate::read_version_block(VersionBlock &block)
{
    if (!m_image)
        m_image = std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::load(m_firmware_path));
    block = m_image->version_block();
    // Only a missing or unreadable file fails here; the kind of image is
    // judged by the version check.
    const quint8 error = m_image->error_code() == error_image_unknown ? quint8(no_error) : m_image->error_code();
    if (error != no_error)
        m_error_code = error;
    return error == no_error;
}

quint8 FirmwareUpdate::read_error(const FirmwareImage &image)
{
    switch (image.status()) {
    case FirmwareImage::Missing:
        qDebug() << "bin no exits";
        return error_image_missing;
    case FirmwareImage::TooLarge:
        qDebug() << "bin file too large";
        return error_image_missing;
    case FirmwareImage::Unreadable:
        qDebug() << "bin file cannot be opened as a regular file";
        return error_image_unreadable;
    case FirmwareImage::Read:
        break;
    }
    return no_error;
}

quint8 FirmwareUpdate::check_image(const FirmwareImage &image)
{
    const quint8 error = read_error(image);
    if (error != no_error) {
        qDebug() << "faild to get local version";
        return error;
    }
    if (!image.version_block().is_application()) {
        qDebug() << "local file error!";
        return error_image_unknown;
    }
    return no_error;
}

quint8 FirmwareUpdate::check_image_file(const QString &path, VersionBlock *block)
{
    const FirmwareImage image = FirmwareImage::read(path);
    if (block)
        *block = image.version_block();
    return check_image(image);
}

bool FirmwareUpdate::check_local_version_block(VersionBlock &local)
{
    if (!m_image)
        m_image = std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::load(m_firmware_path));
    local = m_image->version_block();
    const quint8 error = m_image->error_code();
    if (error != no_error) {
        qDebug() << (error == error_image_unknown ? "local file error!" : "faild to get local version");
        m_error_code = error;
    }
    return error == no_error;
}

void FirmwareUpdate::pause_for_answer_time()
{
    QByteArray ignored;
    m_engine->take_frame(ignored, m_engine->answer_timeout_ms());
}

bool FirmwareUpdate::check_version(bool boot_loader_waits)
{
    const QByteArray request = protocol::version_query();
    m_tries = 0;
    qDebug() << "check version";
    m_engine->msg_push(request);
    int boot_loader_answers = 0;
    while (running() && m_tries < max_unanswered_waits) {
        QByteArray answer;
        if (!wait_answer(code_info, answer, 1 + VersionBlock::size)) {
            if (stopping())
                break;
            qDebug() << "check version";
            m_engine->msg_push(request);
            continue;
        }
        const VersionBlock module_block(answer.mid(1, VersionBlock::size));
        if (module_block.is_boot_loader() && !boot_loader_waits && ++boot_loader_answers < max_unanswered_waits) {
            // The boot loader still runs: the module may be restarting. Give
            // the application time to come up before asking again.
            pause_for_answer_time();
            m_engine->msg_push(request);
            continue;
        }
        VersionBlock local;
        if (!check_local_version_block(local))
            return false;
        if (module_block.is_boot_loader()) {
            // No application came up: the boot loader waits for an image.
            qDebug() << "device stays in boot loader";
        } else if (module_block == local && !(m_options & 0x01)) {
            log_version_line("version", module_block);
            return false;
        }
        log_version_line("old", module_block);
        log_version_line("new", local);
        return true;
    }
    m_error_code = error_version_query;
    qDebug() << "error: query device version no respond";
    return false;
}

namespace {

// The one table of the update's error codes 1 to 9: the user's text (a
// source text of the translations) and what happened, in the order of the codes.
struct ErrorEntry
{
    const char *text;
    const char *meaning;
};
constexpr ErrorEntry error_table[] = {
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "获取MAC标签失败"), "the module did not give its identity"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "BIN文件大小异常"), "image file missing"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "BIN文件打开异常"), "image file cannot be opened"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "BIN文件未知"), "not an application image"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "进入升级模式失败"), "boot-in not confirmed"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "开始升级失败"), "start not confirmed"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "发送升级包数据失败"), "packet transfer failed"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "结束升级失败"), "end not confirmed"},
    {QT_TRANSLATE_NOOP("FirmwareUpdate", "版本查询未响应"), "version query unanswered"},
};
static_assert(std::size(error_table) == FirmwareUpdate::error_version_query, "one entry per error code");

const ErrorEntry *error_entry(quint8 code)
{
    if (code < FirmwareUpdate::error_identity || code > FirmwareUpdate::error_version_query)
        return nullptr;
    return &error_table[code - 1];
}

}  // namespace

QString FirmwareUpdate::error_text(quint8 code)
{
    const ErrorEntry *entry = error_entry(code);
    return entry ? tr(entry->text) : QString();
}

QString FirmwareUpdate::error_meaning(quint8 code)
{
    const ErrorEntry *entry = error_entry(code);
    return entry ? QString::fromUtf8(entry->meaning) : QString();
}

bool FirmwareUpdate::send_start_request()
{
    if (!m_image || !m_image->is_usable()) {
        qDebug() << "update bin file error: no image to announce";
        return false;
    }
    const QByteArray &image = m_image->bytes();
    qDebug() << "appsize=" << quint32(image.size()) << "appcrc=" << m_image->check_value();
    // The packets are cut from these very bytes, the ones read when the
    // image was checked: a file changed on disk since cannot reach the module.
    m_announced_image = image;
    m_engine->msg_push(start_request(image));
    return true;
}

// Sends a step request again after every unanswered wait. A confirmation of
// another step is waited past within the wait, so a module that keeps
// answering wrongly holds the run no longer than its answer times.
bool FirmwareUpdate::confirm_step(Step step)
{
    static const char *const success_lines[] = {"", "device boot in success", "start update device success", "",
                                                "end update device success", "device reboot success"};
    static const char *const failure_lines[] = {"",
                                                "error: device boot in request no respond",
                                                "error: start update device no respond",
                                                "",
                                                "error: end update device no respond",
                                                "error: reboot device no respond"};
    // A confirmation of another step is waited past within the same wait.
    const auto confirms_step = [step](const QByteArray &frame) {
        return frame.size() >= 2 && quint8(frame.at(0)) == code_update_answer && quint8(frame.at(1)) == step;
    };
    m_tries = 0;
    send_step_request(step);
    while (running() && m_tries < max_unanswered_waits) {
        QByteArray answer;
        if (wait_for(confirms_step, answer)) {
            m_tries = 0;
            qDebug() << success_lines[step];
            return true;
        }
        ++m_tries;
        if (stopping())
            break;
        send_step_request(step);
    }
    qDebug() << failure_lines[step];
    return false;
}

bool FirmwareUpdate::send_step_request(Step step)
{
    switch (step) {
    case step_boot_in:
        qDebug() << "request boot in";
        m_engine->msg_push(boot_in_request(m_identity));
        return true;
    case step_start:
        return send_start_request();
    case step_end:
    case step_reboot:
        m_engine->msg_push(step_request(step, {}));
        return true;
    case step_packet:
        break;
    }
    return false;
}

bool FirmwareUpdate::send_packets()
{
    // A start confirmation with no start request of this attempt sent
    // before it has announced nothing to send.
    if (!m_announced_image) {
        qDebug() << "update bin file error: no image announced";
        return false;
    }
    const QByteArray &image = *m_announced_image;
    const qint64 size = image.size();
    m_tries = 0;
    quint32 number = 0;
    int refusals = 0;
    while (running() && m_tries < max_unanswered_waits && refusals < max_unanswered_waits) {
        m_engine->report_progress(progress(number, size));
        const qint64 offset = qint64(number) * packet_size;
        if (offset >= size) {
            qDebug() << "update packet send finished!";
            return true;
        }
        m_engine->msg_push(packet_request(image.mid(int(offset), packet_size), number));
        QByteArray answer;
        const bool answered = wait_answer(code_update_answer, answer, 2);
        if (answered) {
            const quint8 confirmation = quint8(answer.at(1));
            if (confirmation == step_packet || confirmation == packet_accepted_alt) {
                ++number;
                refusals = 0;
            } else {
                ++refusals;
            }
        }
        if (stopping()) {
            qDebug() << "update stopped after packet" << number;
            return false;
        }
    }
    qDebug() << "error: send update packet no respond";
    return false;
}

bool FirmwareUpdate::send_image(const QByteArray &identity)
{
    m_identity = identity;
    m_announced_image.reset();
    if (!confirm_step(step_boot_in)) {
        m_error_code = error_boot_in;
        return false;
    }
    if (!confirm_step(step_start)) {
        m_error_code = error_start;
        return false;
    }
    if (!send_packets()) {
        m_error_code = error_packets;
        return false;
    }
    // The run's success rests on the end confirmation. One the module sent
    // before it was asked (queued behind the packets' answers) confirms no
    // image, so nothing received before the end request counts.
    m_engine->discard_received();
    if (!confirm_step(step_end)) {
        m_error_code = error_end;
        return false;
    }
    // The image is written once the end is confirmed; a reboot that goes
    // unconfirmed only shows in the log.
    confirm_step(step_reboot);
    return true;
}

void FirmwareUpdate::run_update()
{
    m_firmware_path = m_engine->firmware_path();
    qDebug().noquote() << m_firmware_path;
    // Read whole once: every attempt of this run writes these bytes.
    m_image = std::make_shared<const FirmwareSnapshot>(FirmwareSnapshot::load(m_firmware_path));
    // A run stopped before it asked the module anything has not updated it.
    m_error_code = running() ? no_error : error_identity;
    int attempts = 0;
    while (running()) {
        m_error_code = no_error;
        const QByteArray identity = query_identity();
        if (identity.isEmpty())
            break;
        // After a failed attempt the module may still sit in its boot
        // loader; the next attempt writes the image into it.
        if (!check_version(attempts > 0)) {
            qDebug() << "no update";
            break;
        }
        const bool ok = send_image(identity);
        ++attempts;
        if (ok || attempts == max_attempts)
            break;
    }
    // An image can be large; it is not kept from one run to the next.
    m_announced_image.reset();
    m_image.reset();
    if (m_error_code != no_error)
        m_engine->report_error(m_error_code);
    else
        m_engine->report_finished();
}
