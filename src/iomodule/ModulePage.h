#pragma once

#include "iomodule/ModuleVersions.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

// The function page the main menu has open, as the module logic reaches it:
// its kind, its properties, and its functions called by name. The page
// destroys itself: only a guarded pointer is kept, and every call to a page
// gone is skipped.
class ModulePage
{
public:
    void open(int id, QObject *page);
    void close() { open(0, nullptr); }
    QObject *object() const { return m_page; }
    int id() const { return m_id; }

    // True at the first setup of this page, when its requests are to be
    // connected; later setups (a sequence completing while it is open) must
    // not connect them twice.
    bool first_setup();

    void set(const char *property, const QVariant &value) const;
    // The update page's rows of the two firmwares. Rows never told stay as
    // they are, but an application that has been found absent (the module
    // runs its boot loader) is shown so.
    void show_versions(const ModuleVersions &versions, bool application_absent) const;
    // The image chosen last in this program run, which the window item keeps.
    void show_last_image(const QObject *window) const;
    void show_update_info(const QString &text) const { call(m_page, "set_update_info", text); }
    void unlock_update() const { call(m_page, "enable_select"); }
    void show_parameter_result(const QString &text) const { call(m_page, "ui_show_param_result", text); }
    // The parameter page's list as the user left it.
    QStringList parameters() const;

    // Calls `function` of a page or of the menu by name, with `argument`
    // when it is valid; nothing when `target` is gone.
    static void call(QObject *target, const char *function, const QVariant &argument = QVariant());

private:
    QPointer<QObject> m_page;
    int m_id = 0;
    bool m_hooked = false;
};
