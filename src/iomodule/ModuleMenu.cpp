/*
 * Finds the menu and its model line once, at construction, and afterwards passes them the
 * functions on offer and the model text. Without a root both pointers stay null and the later
 * calls do nothing.
 */
#include "iomodule/ModuleMenu.h"

#include "iomodule/ModulePage.h"
#include "items/ItemText.h"

#include <QCoreApplication>

ModuleMenu::ModuleMenu(QObject *root)
{
    if (!root)
        return;
    m_menu = root->findChild<QObject *>(QStringLiteral("ui_pagemainmenu"));
    // Only the text item may take the model: another object of that name is
    // not the type line.
    m_model_line = root->findChild<ItemText *>(QStringLiteral("ui_moduletype"));
}

void ModuleMenu::offer(SyncSequence::Offer offer)
{
    // Both calls are made for every offer, so a new one also withdraws what the last one enabled.
    // A false argument is still a valid QVariant and is therefore passed on.
    ModulePage::call(m_menu, offer == SyncSequence::Offer::adapter_functions ? "enable_func" : "disable_func");
    ModulePage::call(m_menu, "enable_calibration", offer == SyncSequence::Offer::calibration);
}

void ModuleMenu::show_model(const QString &model, bool boot_loader_runs)
{
    if (!m_model_line)
        return;
    QString line = QCoreApplication::translate("ModuleMenu", "型号：");
    if (model.isEmpty())
        line += boot_loader_runs ? QCoreApplication::translate("ModuleMenu", "引导程序")
                                 : QCoreApplication::translate("ModuleMenu", "识别中...");
    else
        line += boot_loader_runs ? model + QCoreApplication::translate("ModuleMenu", "（引导程序）") : model;
    m_model_line->setProperty("txt", line);
}
