#include "app/MainLogic.h"

#include "app/SerialComDiscovery.h"
#include "items/ItemText.h"
#include "items/ItemWaterRipple.h"
#include "link/VxLiftInfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

MainLogic::MainLogic(QObject *parent)
    : MainLogic(QStringList(), parent)
{
}

MainLogic::MainLogic(const QStringList &extra_ports, QObject *parent)
    : QObject(parent)
{
    m_discovery = new SerialComDiscovery(extra_ports, find("ui_seriallist"));
    connect(m_discovery, &SerialComDiscovery::com_name_change, this, &MainLogic::on_com_name_change);
    QCoreApplication::instance()->installNativeEventFilter(m_discovery);
    fill_product_images();
    connect_pages();
    watch_window_close();
}

// A discovery without a picker has no parent to take it down.
MainLogic::~MainLogic()
{
    if (m_discovery && !m_discovery->parent())
        delete m_discovery;
}

template<typename T>
T *MainLogic::find(const char *object_name) const
{
    QObject *root = parent();
    if (!root)
        return nullptr;
    return root->findChild<T *>(QString::fromLatin1(object_name), Qt::FindChildrenRecursively);
}

QString MainLogic::product_image_dir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resource/product");
}

QStringList MainLogic::product_images(const QString &dir)
{
    const QStringList filters{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")};
    QDir product_dir(dir);
    product_dir.setNameFilters(filters);
    product_dir.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    product_dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    const QFileInfoList entries = product_dir.entryInfoList();
    for (const QFileInfo &entry : entries)
        paths << entry.absolutePath() + QLatin1Char('/') + entry.fileName();
    return paths;
}

// A document without the slide show still connects; only the pictures are skipped.
void MainLogic::fill_product_images()
{
    if (QObject *slide_show = find("ui_image_item"))
        slide_show->setProperty("imglist", QVariant::fromValue(product_images(product_image_dir())));
}

void MainLogic::connect_pages()
{
    if (QObject *welcome = find("ui_pagewelcome"))
        connect(welcome, SIGNAL(ui_dev_connect(QString)), this, SLOT(on_connect_to_dev(QString)));
    if (QObject *menu = find("ui_pagemainmenu"))
        connect(menu, SIGNAL(ui_dev_disconnect()), this, SLOT(on_connect_error()));
    if (QObject *confirm = find("ui_closeconfirm")) {
        connect(confirm, SIGNAL(confirmed()), this, SLOT(on_close_confirmed()));
        connect(confirm, SIGNAL(refused()), this, SLOT(on_close_refused()));
    }
}

// Every way of closing the window (its close button, the window manager)
// reaches the window as a close event; one during an update is held back
// until the user has confirmed.
void MainLogic::watch_window_close()
{
    auto *item = qobject_cast<QQuickItem *>(parent());
    m_window = item ? item->window() : nullptr;
    if (m_window)
        m_window->installEventFilter(this);
    m_close_deadline.setSingleShot(true);
    connect(&m_close_deadline, &QTimer::timeout, this, &MainLogic::close_window);
}

bool MainLogic::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close || !close_needs_confirmation())
        return QObject::eventFilter(watched, event);
    event->ignore();
    if (!m_close_deadline.isActive()) {
        if (QObject *confirm = find("ui_closeconfirm"))
            QMetaObject::invokeMethod(confirm, "ask");
    }
    return true;
}

bool MainLogic::close_needs_confirmation() const
{
    return !m_close_confirmed && m_link && m_link->update_running();
}

// The update is stopped at its next safe point; its outcome names what the
// module now runs (shown, and written to the service log) before the window
// goes.
void MainLogic::on_close_confirmed()
{
    if (!m_link || !m_link->update_running()) {
        close_window();
        return;
    }
    qDebug() << "close confirmed during an update";
    connect(m_link, &VxLiftInfo::update_ended, this, &MainLogic::close_window, Qt::QueuedConnection);
    m_link->stop_update();
    m_close_deadline.start(close_wait_ms);
}

void MainLogic::on_close_refused()
{
    qDebug() << "close refused during an update";
}

void MainLogic::close_window()
{
    m_close_deadline.stop();
    m_close_confirmed = true;
    if (m_window)
        m_window->close();
}

void MainLogic::on_connect_to_dev(QString com)
{
    show_module_state(QString());
    // A link still held would keep its port open until the window closes.
    release_link();
    auto *link = new VxLiftInfo(com, parent());
    m_link = link;
    connect(link, &VxLiftInfo::vxptl_error, this, &MainLogic::on_link_failed);
    connect(link, &VxLiftInfo::vxptl_hw_err, this, &MainLogic::on_com_hardware_error);
}

void MainLogic::release_link()
{
    if (!m_link)
        return;
    disconnect(m_link, nullptr, this, nullptr);
    m_link->deleteLater();
    m_link = nullptr;
}

void MainLogic::on_connect_error()
{
    release_link();
}

void MainLogic::on_com_hardware_error(QString er)
{
    if (auto *info = find<ItemText>("ui_info"))
        info->setProperty("txt", er);
    if (QObject *welcome = find("ui_pagewelcome"))
        welcome->setProperty("port_error_cause", m_link ? m_link->open_failure_reason() : QString());
    show_module_state(m_link ? m_link->module_state_text() : QString());
    if (auto *ripple = find<ItemWaterRipple>("ui_waterripple"))
        ripple->set_run(false);
    release_link();
    show_welcome_page();
    qDebug() << "com hardware err";
}

// A failed update or a module that gave no identity: the link is gone, so no
// page that stands for a connected module may stay up. The error text is
// already on the welcome page's status line (display adapter).
void MainLogic::on_link_failed()
{
    show_module_state(m_link ? m_link->module_state_text() : QString());
    release_link();
    show_welcome_page();
    qDebug() << "link released";
}

void MainLogic::show_welcome_page()
{
    if (QObject *menu = find("ui_pagemainmenu")) {
        menu->setProperty("visible", false);
        QMetaObject::invokeMethod(menu, "clean_module_type");
        QMetaObject::invokeMethod(menu, "ui_sub_menu_destory");
    }
    if (QObject *welcome = find("ui_pagewelcome"))
        welcome->setProperty("visible", true);
}

void MainLogic::on_com_name_change(QString name)
{
    if (name.isEmpty())
        return;
    if (auto *info = find<ItemText>("ui_info"))
        info->setProperty("txt", QString());
}

// What the module runs after an update that ended badly, under the error on
// the welcome page; empty clears it.
void MainLogic::show_module_state(const QString &text)
{
    if (auto *state = find<ItemText>("ui_module_state"))
        state->setProperty("txt", text);
}
