#include "firmware/UpdateStep.h"

#include "firmware/FirmwareUpdate.h"
#include "firmware/UpdateJob.h"
#include "firmware/UpdateRequests.h"
#include "firmware/VersionBlock.h"

#include <iterator>

namespace {

using namespace update_requests;
using Asking = UpdateStep::Asking;
using Job = UpdateJob;

// The request functions share one signature so that the table can point to them; those that need
// nothing from the run ignore the argument.
QByteArray ask_identity(const StepRequestData &) { return protocol::identity_query(); }
QByteArray ask_version(const StepRequestData &) { return protocol::version_query(); }
QByteArray ask_model(const StepRequestData &) { return protocol::model_query(); }
// The identity must have been read before this step, since the request carries it together with
// its check value.
QByteArray ask_boot_in(const StepRequestData &data) { return boot_in_request(data.identity); }
// Needs the complete image, not one packet: both the announced size and the check value are
// computed over all of it.
QByteArray ask_start(const StepRequestData &data) { return start_request(data.image); }
QByteArray ask_end(const StepRequestData &) { return step_request(step_end, {}); }
QByteArray ask_reboot(const StepRequestData &) { return step_request(step_reboot, {}); }

QByteArray ask_packet(const StepRequestData &data)
{
    // Packets count from 0, so packet 2 starts at byte 128. Widening before the multiplication
    // keeps a large packet number from wrapping in 32 bits. The last slice may be shorter than a
    // packet, and packet_request fills it up.
    const qint64 offset = qint64(data.packet) * packet_size;
    return packet_request(data.image.mid(int(offset), packet_size), data.packet);
}

// The minimum sizes count the leading code byte, so a version answer needs 1 + 64 = 65 bytes
// before its block can be read in full.
constexpr int identity_answer_size = 1 + identity_size;
constexpr int version_answer_size = 1 + VersionBlock::size;
constexpr int model_answer_size = 3;  // 0E, the identification's sub-code and its status
constexpr int step_answer_size = 2;   // 05 and the step it confirms
// Shared by the rows that send a request and count unanswered waits. The boot loader row and the
// run check carry 0 instead, as neither is limited by this count.
constexpr int waits = FirmwareUpdate::max_unanswered_waits;

// In the order of UpdateStep::Id. The run check waits as long as the module
// may take to come up, not a number of answer times.
const UpdateStep steps[] = {
    {UpdateStep::identity, Job::stage_identity, QT_TRANSLATE_NOOP("UpdateJob", "读取模块标识…"), ask_identity,
     code_info, UpdateStep::any_step, identity_answer_size, waits, Asking::again_after_each_wait,
     "query device mac", nullptr, "error:faild to get device mac", FirmwareUpdate::error_identity},
    {UpdateStep::version, Job::stage_version, QT_TRANSLATE_NOOP("UpdateJob", "查询模块版本…"), ask_version,
     code_info, UpdateStep::any_step, version_answer_size, waits, Asking::while_waits_left,
     "check version", nullptr, "error: query device version no respond", FirmwareUpdate::error_version_query},
    {UpdateStep::model, Job::stage_model, QT_TRANSLATE_NOOP("UpdateJob", "查询模块型号…"), ask_model,
     protocol::code_common_answer, UpdateStep::any_step, model_answer_size, waits, Asking::while_waits_left,
     "query model", nullptr, "error: query model no respond", FirmwareUpdate::no_error},
    {UpdateStep::boot_loader_model, Job::stage_model, QT_TRANSLATE_NOOP("UpdateJob", "查询模块型号…"), ask_model,
     protocol::code_common_answer, UpdateStep::any_step, model_answer_size, 1, Asking::while_waits_left,
     "query model", nullptr, "boot loader tells no model", FirmwareUpdate::no_error},
    {UpdateStep::boot_loader_found, Job::stage_boot_loader_found,
     QT_TRANSLATE_NOOP("UpdateJob", "模块在引导程序中，直接写入固件"), nullptr,
     0, UpdateStep::any_step, 0, 0, Asking::while_waits_left,
     nullptr, nullptr, "", FirmwareUpdate::no_error},
    {UpdateStep::boot_in, Job::stage_boot_in, QT_TRANSLATE_NOOP("UpdateJob", "进入升级模式…"), ask_boot_in,
     code_update_answer, step_boot_in, step_answer_size, waits, Asking::again_after_each_wait,
     "request boot in", "device boot in success", "error: device boot in request no respond",
     FirmwareUpdate::error_boot_in},
    {UpdateStep::start, Job::stage_start, QT_TRANSLATE_NOOP("UpdateJob", "开始升级…"), ask_start,
     code_update_answer, step_start, step_answer_size, waits, Asking::again_after_each_wait,
     nullptr, "start update device success", "error: start update device no respond", FirmwareUpdate::error_start},
    // A packet's wait ends with any step answer: a confirmation of another
    // step is a refusal of the packet.
    {UpdateStep::packets, Job::stage_packets, QT_TRANSLATE_NOOP("UpdateJob", "发送升级包…"), ask_packet,
     code_update_answer, UpdateStep::any_step, step_answer_size, waits, Asking::again_after_each_wait,
     nullptr, "update packet send finished!", "error: send update packet no respond", FirmwareUpdate::error_packets},
    {UpdateStep::end, Job::stage_end, QT_TRANSLATE_NOOP("UpdateJob", "模块正在校验并写入固件..."), ask_end,
     code_update_answer, step_end, step_answer_size, waits, Asking::again_after_each_wait,
     nullptr, "end update device success", "error: end update device no respond", FirmwareUpdate::error_end},
    {UpdateStep::reboot, Job::stage_reboot, QT_TRANSLATE_NOOP("UpdateJob", "重启模块…"), ask_reboot,
     code_update_answer, step_reboot, step_answer_size, waits, Asking::again_after_each_wait,
     nullptr, "device reboot success", "error: reboot device no respond", FirmwareUpdate::no_error},
    {UpdateStep::run_check, Job::stage_run_check, QT_TRANSLATE_NOOP("UpdateJob", "等待模块运行新固件…"), ask_version,
     code_info, UpdateStep::any_step, version_answer_size, 0, Asking::while_waits_left,
     nullptr, nullptr, "", FirmwareUpdate::no_error},
};
// run_check is the last id, with value 10, so the table must have 11 rows. A new step needs its id
// and its row at the same position. This check sees only the count; swapped rows show up in the
// assertion of UpdateStep::of.
static_assert(std::size(steps) == UpdateStep::run_check + 1, "one row per step, in the order of the ids");

}  // namespace

const UpdateStep &UpdateStep::of(Id id)
{
    // The id is used directly as the index, so it must be one of the enumerators. The assertion
    // compares the row's own id with it, and is compiled out of release builds.
    Q_ASSERT(steps[id].id == id);
    return steps[id];
}

// Searches by stage because stages and ids number differently: version_check has no stage of its
// own and stands in the table with -1. Asking for -1 returns that row, whose stage_text is null,
// while stage_new_attempt matches no row and gives null.
const UpdateStep *UpdateStep::of_stage(int stage)
{
    for (const UpdateStep &step : steps) {
        if (step.stage == stage)
            return &step;
    }
    return nullptr;
}

bool UpdateStep::answered_by(const QByteArray &frame) const
{
    // The empty test must come first, as the code byte is read right after it. The cast lets codes
    // from 0x80 up compare equal where char is signed.
    if (frame.isEmpty() || quint8(frame.at(0)) != answer_code)
        return false;
    // A late 05 01 from boot-in does not end the wait for start, which demands step 02 in the
    // second byte. The packets row accepts it, leaving the runner to tell a confirmation from a
    // refusal. With any_step a frame of one byte passes too, so the length still has to be checked
    // before reading further.
    return answer_step == any_step || (frame.size() >= 2 && quint8(frame.at(1)) == answer_step);
}
