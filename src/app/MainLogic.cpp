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

#include <csignal>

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
    if (QObject *question = find("ui_closeconfirm")) {
        connect(question, SIGNAL(accepted()), this, SLOT(on_close_confirmed()));
        connect(question, SIGNAL(rejected()), this, SLOT(on_close_refused()));
    }
}

namespace {
int g_ending_shown_ms = MainLogic::default_ending_shown_ms;
}

void MainLogic::set_ending_shown_ms(int ms)
{
    g_ending_shown_ms = ms;
}

int MainLogic::ending_shown_ms()
{
    return g_ending_shown_ms;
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
    m_ending_timer.setSingleShot(true);
    connect(&m_ending_timer, &QTimer::timeout, this, &MainLogic::close_window);
}

bool MainLogic::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    if (m_ending_shown && ends_the_ending(event)) {
        close_window();
        return true;
    }
    if (event->type() != QEvent::Close || !close_needs_confirmation())
        return QObject::eventFilter(watched, event);
    event->ignore();
    if (!m_stopping_for_close) {
        if (QObject *question = find("ui_closeconfirm"))
            QMetaObject::invokeMethod(question, "open");
    }
    return true;
}

// The user has read enough of the ending: any key or click closes.
bool MainLogic::ends_the_ending(const QEvent *event) const
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress;
}

bool MainLogic::close_needs_confirmation() const
{
    return !m_close_confirmed && m_link && m_link->update_running();
}

void MainLogic::on_close_confirmed()
{
    if (!m_link || !m_link->update_running()) {
        close_window();
        return;
    }
    qDebug() << "close confirmed during an update";
    stop_update_for_close();
}

void MainLogic::on_close_refused()
{
    qDebug() << "close refused during an update";
}

void MainLogic::on_close_signal(int number)
{
    qDebug() << "signal" << number << "closes the window";
    if (m_stopping_for_close || m_ending_shown) {
        // The CLI's rule: asked twice by the user, no more waiting.
        if (number == SIGINT)
            close_window();
        return;
    }
    if (!close_needs_confirmation()) {
        close_window();
        return;
    }
    close_question();
    stop_update_for_close();
}

// The update is stopped at its next safe point; its outcome names what the
// module now runs (shown, and written to the service log) before the window
// goes.
void MainLogic::stop_update_for_close()
{
    m_stopping_for_close = true;
    m_link->stop_update();
    m_close_deadline.start(close_wait_ms);
}

// The page (or, when the link ended with the update, the welcome page)
// shows "升级已中断" and what the module runs; the window goes once that
// has been up long enough to read.
void MainLogic::show_ending()
{
    if (!m_stopping_for_close)
        return;
    m_stopping_for_close = false;
    m_close_deadline.stop();
    m_ending_shown = true;
    m_ending_timer.start(g_ending_shown_ms);
    qDebug() << "update stopped for the close; the window closes in" << g_ending_shown_ms << "ms";
}

// A close question left open has nothing more to ask once the update is
// over: closing no longer leaves the module in its boot loader.
void MainLogic::on_update_ended()
{
    if (m_stopping_for_close)
        show_ending();
    else
        close_question();
}

void MainLogic::close_question()
{
    if (QObject *question = find("ui_closeconfirm"))
        QMetaObject::invokeMethod(question, "close");
}

void MainLogic::close_window()
{
    m_close_deadline.stop();
    m_ending_timer.stop();
    m_ending_shown = false;
    m_stopping_for_close = false;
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
    connect(link, &VxLiftInfo::update_ended, this, &MainLogic::on_update_ended, Qt::QueuedConnection);
}

// A link released during an update has said its ending already (the
// welcome page shows the error and what the module runs).
void MainLogic::release_link()
{
    if (!m_link)
        return;
    disconnect(m_link, nullptr, this, nullptr);
    m_link->deleteLater();
    m_link = nullptr;
    on_update_ended();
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
