#pragma once

#include "items/ItemText.h"
#include "items/ItemWaterRipple.h"

#include <QObject>
#include <QPointer>
#include <QString>

// Routes the display notices of a device link to the welcome page: the status
// line "ui_info", the ripple gauge "ui_waterripple" and the page
// "ui_pagewelcome" itself (its `module_answered`), found once below the parent. Lift notices and firmware progress are received and ignored.
class VxLiftUiPort : public QObject
{
    Q_OBJECT

public:
    explicit VxLiftUiPort(QObject *parent);

    ItemText *info_text() const { return m_info_text; }
    ItemWaterRipple *waiting_indicator() const { return m_waiting_indicator; }
    QObject *welcome_page() const { return m_welcome_page; }

public Q_SLOTS:
    void on_show_lift_arrow(uchar dir, uchar sta);
    void on_show_lift_floor(QString info);
    void on_show_lift_func(uchar func, uchar status);
    void on_show_firmware_proc(uchar proc);
    void on_close_firmware_update();
    void on_show_lift_upgrade_err(QString err);
    void on_show_lift_mac(QString mac);

private:
    // Guarded: an item destroyed before the adapter simply counts as absent.
    QPointer<ItemText> m_info_text;
    QPointer<ItemWaterRipple> m_waiting_indicator;
    // Told when the module has answered: only then may it show the main menu.
    QPointer<QObject> m_welcome_page;
};
