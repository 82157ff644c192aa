#pragma once

#include "iomodule/SyncSequence.h"

#include <QObject>
#include <QPointer>
#include <QString>

// The main menu as the module logic reaches it, by object name below the
// window's root item: its function buttons and its model line.
class ModuleMenu
{
public:
    explicit ModuleMenu(QObject *root);

    // The menu page, for its signals; null when the window has none.
    QObject *page() const { return m_menu; }

    // Shows the update and the functions `offer` adds to it.
    void offer(SyncSequence::Offer offer);
    // "型号：" and the model; a module found in its boot loader is marked
    // so, and one that never told its model is named by its boot loader
    // alone, or said to be identified still while it runs an application
    // that has not told it.
    void show_model(const QString &model, bool boot_loader_runs);

private:
    QPointer<QObject> m_menu;
    QPointer<QObject> m_model_line;
};
