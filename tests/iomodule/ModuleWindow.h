#pragma once

// The program's main document in an offscreen view, joined to a simulated
// module over a real pseudo-terminal: port, protocol engine and module
// application wired the way a connection wires them.

#include "ModSim.h"

#include "iomodule/AppIoModule.h"
#include "items/UsrItems.h"
#include "link/VxPtl.h"

#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

// Records every value a text property of a QML object takes.
class TextRecorder : public QObject
{
    Q_OBJECT

public:
    explicit TextRecorder(QObject *target, const char *property = "text", QObject *parent = nullptr)
        : QObject(parent), m_property(property)
    {
        if (!target)
            return;
        const QMetaProperty meta = target->metaObject()->property(target->metaObject()->indexOfProperty(property));
        if (meta.hasNotifySignal())
            connect(target, meta.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("record()")));
    }

    QStringList values;

public Q_SLOTS:
    void record() { values << sender()->property(m_property).toString(); }

private:
    const char *m_property;
};

class ModuleWindow : public QObject
{
    Q_OBJECT

public:
    explicit ModuleWindow(const QStringList &sim_args, QObject *parent = nullptr)
        : QObject(parent), sim(sim_args)
    {
        static const bool registered = (register_usr_items(), true);
        Q_UNUSED(registered)
        m_view.rootContext()->setContextProperty(QStringLiteral("appwin"), &m_view);
        m_view.setSource(QUrl(QStringLiteral("qrc:/main.qml")));
        root = m_view.rootObject();
        if (root) {
            menu = root->findChild<QObject *>(QStringLiteral("ui_pagemainmenu"));
            type_line = root->findChild<QObject *>(QStringLiteral("ui_moduletype"));
        }
    }

    ~ModuleWindow() override
    {
        m_port.close();
        if (engine) {
            engine->msg_proc_quit();
            delete engine.data();
        }
    }

    // Starts the simulator, connects and waits for the module application.
    bool connect_module(int timeout_ms = 10000)
    {
        if (!root || !menu || !sim.start())
            return false;
        m_port.setPortName(sim.device());
        m_port.setBaudRate(115200);
        if (!m_port.open(QIODevice::ReadWrite))
            return false;
        engine = new VxPtl;
        engine->set_answer_timeout_ms(500);
        connect(&m_port, &QSerialPort::readyRead, this, [this] { engine->msg_receive(m_port.readAll()); });
        connect(engine, &VxPtl::msg_frame_push, this, [this](const QByteArray &frame) { m_port.write(frame); });
        connect(engine, &VxPtl::show_firmware_finished, this, &ModuleWindow::register_module);
        QSignalSpy started(engine.data(), &VxPtl::show_firmware_finished);
        engine->start();
        return started.wait(timeout_ms) && module;
    }

    // Waits until the running synchronisation sequence has completed.
    bool wait_for_sequence(int timeout_ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (module && (module->tick_interval_ms() != 0 || !module->sequence_complete())) {
            if (clock.elapsed() > timeout_ms)
                return false;
            QTest::qWait(10);
        }
        return module;
    }

    // Opens function page `type` the way its menu button does.
    QObject *open_page(int type)
    {
        QSignalSpy created(menu, SIGNAL(menu_funcpage_create(int, QVariant)));
        QMetaObject::invokeMethod(menu, "createQmlPage", Q_ARG(QVariant, type));
        if (created.count() != 1)
            return nullptr;
        return created.first().at(1).value<QObject *>();
    }

    // An object of a page by its id in the page's document.
    static QObject *page_part(QObject *page, const QString &id)
    {
        QQmlContext *context = qmlContext(page);
        return context ? context->contextProperty(id).value<QObject *>() : nullptr;
    }

    static bool is_shown(QObject *menu_root, const char *name)
    {
        QObject *item = menu_root->findChild<QObject *>(QString::fromLatin1(name));
        return item && item->property("visible").toBool();
    }

    // Payloads the simulator received, as "0D 04 ..." texts.
    QStringList received(const QString &prefix) const
    {
        QStringList payloads;
        for (const QString &line : sim.log_lines("in " + prefix))
            payloads << line.mid(3);
        return payloads;
    }

    ModSim sim;
    QObject *root = nullptr;
    QObject *menu = nullptr;
    QObject *type_line = nullptr;
    QPointer<VxPtl> engine;
    QPointer<AppIoModule> module;

private:
    void register_module()
    {
        if (module)
            return;
        module = new AppIoModule(root);
        connect(module, &AppIoModule::app_data_out, engine, &VxPtl::send_common_data);
        connect(module, &AppIoModule::app_tag00_out, engine, &VxPtl::send_query_info_data);
        connect(engine, &VxPtl::show_info_data, module, &AppIoModule::on_app_tag00_in);
        connect(engine, &VxPtl::show_com_data, module, &AppIoModule::on_app_data_in);
        connect(engine, &VxPtl::show_firmware_update, module, &AppIoModule::on_firmware_proc);
        connect(engine, &VxPtl::quit, module, &QObject::deleteLater);
    }

    QQuickView m_view;
    QSerialPort m_port;
};
