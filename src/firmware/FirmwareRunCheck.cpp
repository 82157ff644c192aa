/*
 * Judges whether the module came back running the new image by comparing version blocks under a
 * deadline. The image block must be set first, then start() arms the limit, take_answer() judges
 * each reply and verdict() covers silence. A match latches until the next start(), so later expiry
 * cannot undo it.
 */
#include "firmware/FirmwareRunCheck.h"

#include "firmware/FirmwareImage.h"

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

QString FirmwareRunCheck::failure_text()
{
    return QCoreApplication::translate("FirmwareRunCheck", "新固件未运行!");
}

FirmwareRunCheck::FirmwareRunCheck(const VersionBlock &image_block)
    : m_image_block(image_block)
{
}

bool FirmwareRunCheck::load_image(const QString &path)
{
    const FirmwareImage image = FirmwareImage::read(path);
    // A failed read leaves the block held before unchanged.
    if (image.status() != FirmwareImage::Read)
        return false;
    m_image_block = image.version_block();
    return true;
}

void FirmwareRunCheck::start()
{
    // The limit is copied here, so a later set_limit_ms() affects only the next start.
    m_deadline = QDeadlineTimer(g_limit_ms);
    m_started = true;
    m_confirmed = false;
}

FirmwareRunCheck::Verdict FirmwareRunCheck::take_answer(const QByteArray &module_block)
{
    if (m_confirmed)
        return Running;
    // An answer that comes after the limit no longer counts: the window has
    // already said that the new firmware does not run.
    if (m_started && m_deadline.hasExpired())
        return NotRunning;
    // Before start() no deadline applies, and a matching answer is accepted at once.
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
    return m_started && m_deadline.hasExpired() ? NotRunning : Waiting;
}

int FirmwareRunCheck::remaining_ms() const
{
    // With the default limit this gives 15000 before start() and 0 once expired.
    return m_started ? int(m_deadline.remainingTime()) : g_limit_ms;
}
