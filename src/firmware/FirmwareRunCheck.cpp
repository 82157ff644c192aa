#include "firmware/FirmwareRunCheck.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
int g_limit_ms = FirmwareRunCheck::default_limit_ms;
}  // namespace

void FirmwareRunCheck::set_limit_ms(int ms)
{
    g_limit_ms = ms;
}

int FirmwareRunCheck::limit_ms()
{
    return g_limit_ms;
}

FirmwareRunCheck::FirmwareRunCheck(const VersionBlock &image_block, Clock clock)
    : m_image_block(image_block)
    , m_clock(std::move(clock))
{
}

void FirmwareRunCheck::start()
{
    m_deadline_ms = m_clock() + g_limit_ms;
    m_started = true;
    m_confirmed = false;
}

bool FirmwareRunCheck::expired() const
{
    return m_started && m_clock() >= m_deadline_ms;
}

FirmwareRunCheck::Verdict FirmwareRunCheck::take_answer(const QByteArray &module_block)
{
    if (m_confirmed)
        return Running;
    // An answer that comes after the limit no longer counts: the module has
    // already been found not to run the image.
    if (expired())
        return NotRunning;
    if (VersionBlock(module_block) == m_image_block) {
        m_confirmed = true;
        qDebug() << "new firmware runs";
        return Running;
    }
    qDebug() << (VersionBlock(module_block).is_boot_loader() ? "module answers from its boot loader"
                                                             : "module runs another firmware");
    return Waiting;
}

FirmwareRunCheck::Verdict FirmwareRunCheck::verdict() const
{
    if (m_confirmed)
        return Running;
    return expired() ? NotRunning : Waiting;
}

int FirmwareRunCheck::remaining_ms() const
{
    return m_started ? int(qMax<qint64>(0, m_deadline_ms - m_clock())) : g_limit_ms;
}
