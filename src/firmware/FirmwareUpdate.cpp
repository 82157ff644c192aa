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
    , m_exchange(engine)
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
    m_exchange.set_identity(identity);
}

QByteArray FirmwareUpdate::query_identity()
{
    QByteArray answer;
    if (!m_exchange.exchange(UpdateStep::of(UpdateStep::identity), answer)) {
        m_error_code = error_identity;
        return {};
    }
    const QByteArray identity = answer.right(identity_size);
    const QString text = identity_text(identity);
    qDebug().noquote() << text;
    m_engine->report_identity(text);
    return identity;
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

bool FirmwareUpdate::wait_past_boot_loader(QByteArray &answer)
{
    const UpdateStep &step = UpdateStep::of(UpdateStep::version_check);
    for (int boot_loader_answers = 1; boot_loader_answers < max_unanswered_waits; ++boot_loader_answers) {
        if (!VersionBlock(answer.mid(1, VersionBlock::size)).is_boot_loader())
            return true;
        // The boot loader still runs: the module may be restarting. Give
        // the application time to come up before asking again.
        pause_for_answer_time();
        m_engine->msg_push(protocol::version_query());
        if (!m_exchange.await_answer(step, answer))
            return false;
    }
    return true;
}

bool FirmwareUpdate::check_version(bool boot_loader_waits)
{
    QByteArray answer;
    const bool answered = m_exchange.exchange(UpdateStep::of(UpdateStep::version_check), answer)
                          && (boot_loader_waits || wait_past_boot_loader(answer));
    if (!answered) {
        m_error_code = error_version_query;
        return false;
    }
    const VersionBlock module_block(answer.mid(1, VersionBlock::size));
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

bool FirmwareUpdate::announce_image()
{
    if (!m_image || !m_image->is_usable()) {
        qDebug() << "update bin file error: no image to announce";
        return false;
    }
    // The packets are cut from these very bytes, the ones read when the
    // image was checked: a file changed on disk since cannot reach the module.
    m_announced_image = m_image->bytes();
    m_exchange.set_image(*m_announced_image);
    return true;
}

// Sends a step request again after every unanswered wait. A confirmation of
// another step is waited past within the wait, so a module that keeps
// answering wrongly holds the run no longer than its answer times.
bool FirmwareUpdate::confirm_step(Step step)
{
    if (step == step_packet || step > step_reboot)
        return false;
    const UpdateStep &row = row_of(step);
    if (step == step_start && !announce_image()) {
        qDebug() << row.failure_line;
        return false;
    }
    QByteArray answer;
    return m_exchange.exchange(row, answer);
}

const UpdateStep &FirmwareUpdate::row_of(Step step)
{
    static const UpdateStep::Id ids[] = {UpdateStep::boot_in, UpdateStep::boot_in, UpdateStep::start,
                                         UpdateStep::packets, UpdateStep::end,     UpdateStep::reboot};
    static_assert(std::size(ids) == step_reboot + 1, "one row per step sub-code");
    return UpdateStep::of(ids[step <= step_reboot ? step : step_boot_in]);
}

bool FirmwareUpdate::send_packets()
{
    // A start confirmation with no start request of this attempt sent
    // before it has announced nothing to send.
    if (!m_announced_image) {
        qDebug() << "update bin file error: no image announced";
        return false;
    }
    const UpdateStep &step = UpdateStep::of(UpdateStep::packets);
    const qint64 size = m_announced_image->size();
    quint32 number = 0;
    int unanswered = 0;  // waits in a row without an answer
    int refusals = 0;    // answers in a row that did not confirm the packet
    while (running() && unanswered < step.waits && refusals < step.waits) {
        m_engine->report_progress(progress(number, size));
        if (qint64(number) * packet_size >= size) {
            qDebug() << step.success_line;
            return true;
        }
        m_exchange.ask(step, number);
        QByteArray answer;
        if (!m_exchange.wait_once(step, m_engine->answer_timeout_ms(), answer)) {
            ++unanswered;
        } else {
            unanswered = 0;
            const quint8 confirmation = quint8(answer.at(1));
            const bool confirmed = confirmation == step_packet || confirmation == packet_accepted_alt;
            number += confirmed ? 1 : 0;
            refusals = confirmed ? 0 : refusals + 1;
        }
        if (stopping()) {
            qDebug() << "update stopped after packet" << number;
            return false;
        }
    }
    qDebug() << step.failure_line;
    return false;
}

bool FirmwareUpdate::send_image(const QByteArray &identity)
{
    m_exchange.set_identity(identity);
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
    m_exchange.set_image({});
    m_image.reset();
    if (m_error_code != no_error)
        m_engine->report_error(m_error_code);
    else
        m_engine->report_finished();
}
