/*
 * Keeps hold of the page now open and passes values, texts and calls to it by name. open() comes
 * first and sets the page, its kind and a cleared setup flag, which first_setup() then uses up.
 * The guarded pointer becomes null when the page is destroyed, which turns later writes and calls
 * into no-ops.
 */
#include "iomodule/ModulePage.h"

#include <QJSValue>
#include <QMetaObject>

void ModulePage::open(int id, QObject *page)
{
    m_id = id;
    m_page = page;
    m_hooked = false;
}

bool ModulePage::first_setup()
{
    // After open() the first call gives true and the following ones false, until another open().
    const bool first = !m_hooked;
    m_hooked = true;
    return first;
}

void ModulePage::set(const char *property, const QVariant &value) const
{
    if (m_page)
        m_page->setProperty(property, value);
}

void ModulePage::show_versions(const ModuleVersions &versions, bool application_absent) const
{
    if (versions.application)
        set("appinfo", versions.application->rows());
    else if (application_absent)
        set("appinfo", ModuleVersions::Texts().rows());
    if (versions.boot_loader)
        set("bootinfo", versions.boot_loader->rows());
}

void ModulePage::show_last_image(const QObject *window) const
{
    if (!window)
        return;
    set("bin_path", window->property("app_bin_path").toString());
    set("bin_name", window->property("app_bin_name").toString());
}

QStringList ModulePage::parameters() const
{
    if (!m_page)
        return QStringList();
    // A QML `var` property read from C++ may come as a script value.
    QVariant value = m_page->property("paramlist");
    // The script value is turned into an ordinary variant first, so that toStringList() works on a
    // plain list.
    if (value.userType() == qMetaTypeId<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return value.toStringList();
}

void ModulePage::call(QObject *target, const char *function, const QVariant &argument)
{
    if (!target)
        return;
    // An empty text is still a valid argument, so it reaches the page and can clear a line; only a
    // default QVariant selects the call without arguments.
    if (argument.isValid())
        QMetaObject::invokeMethod(target, function, Q_ARG(QVariant, argument));
    else
        QMetaObject::invokeMethod(target, function);
}
