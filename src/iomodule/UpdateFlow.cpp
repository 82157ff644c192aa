#include "iomodule/UpdateFlow.h"

#include "firmware/FirmwareSnapshot.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/UpdateJob.h"

#include <QCoreApplication>

// A file too large is named with its size, any other fault by the update's
// code: only a missing or unreadable file has words of the page's own.
QString UpdateFlow::image_problem_text(const FirmwareSnapshot &image)
{
    if (image.error_code() == FirmwareUpdate::error_image_missing && image.size() == 0)
        return QCoreApplication::translate("UpdateFlow", "固件不存在!");
    if (image.error_code() == FirmwareUpdate::error_image_unreadable)
        return QCoreApplication::translate("UpdateFlow", "固件打开异常!");
    return image.problem_text();
}

void UpdateFlow::start(std::shared_ptr<const FirmwareSnapshot> image)
{
    m_image = std::move(image);
    m_asking = false;
    m_running = true;
    m_attempt = 1;
    m_attempts = 1;
}

bool UpdateFlow::asks_first(const UpdateOutcome &outcome)
{
    if (!m_running || !m_image || !outcome.model_unknown_in_boot_loader())
        return false;
    m_refusal = outcome;
    m_asking = true;
    return true;
}

std::shared_ptr<const FirmwareSnapshot> UpdateFlow::confirmed()
{
    if (!m_asking)
        return nullptr;
    std::shared_ptr<const FirmwareSnapshot> image = m_image;
    start(image);
    return image;
}

bool UpdateFlow::declined(UpdateOutcome &refusal)
{
    if (!m_asking)
        return false;
    m_asking = false;
    m_image.reset();
    refusal = m_refusal;
    return true;
}

QString UpdateFlow::stage_text(int stage, int attempt, int attempts)
{
    m_attempt = attempt;
    m_attempts = attempts;
    // The packets are the progress, from 0 % in every attempt: the first
    // acknowledgement may be a long time coming.
    if (stage == UpdateJob::stage_packets)
        return progress_text(0);
    return UpdateJob::stage_text(stage, attempt, attempts);
}

QString UpdateFlow::progress_text(uchar percent) const
{
    if (m_attempt > 1)
        return QCoreApplication::translate("UpdateFlow", "升级中：%1%（第%2次，共%3次）")
            .arg(percent)
            .arg(m_attempt)
            .arg(m_attempts);
    return QCoreApplication::translate("UpdateFlow", "升级中：%1%").arg(percent);
}

UpdateFlow::Ending UpdateFlow::finish(const UpdateOutcome &outcome)
{
    m_running = false;
    m_asking = false;
    m_image.reset();
    if (outcome.succeeded())
        return {QStringLiteral("success"), false};
    return {outcome.text + QLatin1Char('\n') + UpdateOutcome::state_text(outcome.state), true};
}
