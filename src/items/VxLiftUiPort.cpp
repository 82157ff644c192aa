/*
 * Hands the end of a firmware update, or its error text, to QML items that the constructor looks
 * up by object name and the slots reach through guarded pointers.
 */
#include "items/VxLiftUiPort.h"

#include <QDebug>

VxLiftUiPort::VxLiftUiPort(QObject *parent)
    : QObject(parent)
{
    qDebug() << "lift ui port parent" << parent;
    if (!parent)
        return;
    // The search runs once, so an item created or named after this point is never picked up.
    m_info_text = parent->findChild<ItemText *>(QStringLiteral("ui_info"), Qt::FindChildrenRecursively);
    m_waiting_indicator =
        parent->findChild<ItemWaterRipple *>(QStringLiteral("ui_waterripple"), Qt::FindChildrenRecursively);
    m_welcome_page = parent->findChild<QObject *>(QStringLiteral("ui_pagewelcome"), Qt::FindChildrenRecursively);
}

void VxLiftUiPort::on_show_lift_arrow(uchar, uchar)
{
}

void VxLiftUiPort::on_show_lift_floor(QString)
{
}

void VxLiftUiPort::on_show_lift_func(uchar, uchar)
{
}

void VxLiftUiPort::on_show_firmware_proc(uchar)
{
}

void VxLiftUiPort::on_close_firmware_update()
{
    if (m_welcome_page)
        m_welcome_page->setProperty("module_answered", true);
    // With 0 the value steps at every 50 ms tick, so the fill hurries to its own end instead of
    // being cut off.
    if (m_waiting_indicator)
        m_waiting_indicator->set_ticks_per_step(0);
    qDebug() << "colse update";
}

void VxLiftUiPort::on_show_lift_upgrade_err(QString err)
{
    qDebug().noquote() << err;
    if (m_info_text)
        m_info_text->setProperty("txt", err);
    // An error stops and hides the ripple at once.
    if (m_waiting_indicator)
        m_waiting_indicator->set_run(false);
}

void VxLiftUiPort::on_show_lift_mac(QString mac)
{
    qDebug().noquote() << mac;
}
