#pragma once

// The program's main document in an offscreen view, joined to a simulated
// module over a real pseudo-terminal through a serial link, which creates the
// protocol engine and the module application.

#include "LineMarker.h"
#include "ModSim.h"
#include "SettingGuard.h"
#include "Wait.h"

#include "iomodule/AppIoModule.h"
#include "iomodule/PageRules.h"
#include "items/UsrItems.h"
#include "link/VxLiftInfo.h"
#include "link/VxPtl.h"

#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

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
        static const bool registered = (register_usr_items(), PageRules::register_type(), true);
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
        // The engine ends its thread by itself once the link is gone and is
        // then deleted through the event loop.
        QPointer<VxPtl> engine = link ? link->engine() : nullptr;
        delete link.data();
        WAIT_VERIFY(engine.isNull(), 5000);
    }

    // Starts the simulator, connects through a link and waits for the module
    // application. The link's timings stay shortened while the window lives.
    bool connect_module(int timeout_ms = 10000, int answer_timeout_ms = 500)
    {
        if (!root || !menu || !sim.start())
            return false;
        m_start_delay.emplace(&VxLiftInfo::start_delay_ms, &VxLiftInfo::set_start_delay_ms, 10);
        m_answer_timeout.emplace(
            SettingGuard::restoring(&VxLiftInfo::set_engine_answer_timeout_ms, answer_timeout_ms, 0));
        link = new VxLiftInfo(sim.device(), root);
        return wait_until([this] { return bool(module = root->findChild<AppIoModule *>()); }, timeout_ms);
    }

    // Waits until the running synchronisation sequence has completed.
    bool wait_for_sequence(int timeout_ms = 10000)
    {
        return wait_until([this] { return !module || (module->tick_interval_ms() == 0 && module->sequence_complete()); },
                          timeout_ms)
            && module;
    }

    // Sends a marker through the engine and waits until the simulator has
    // read it: every frame the window wrote before has reached it then.
    bool line_settled(int timeout_ms = default_wait_ms)
    {
        if (!link || !link->engine())
            return false;
        const LineMarker marker;
        link->engine()->msg_push(marker.request());
        return marker.wait_read(sim, timeout_ms);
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
    QPointer<VxLiftInfo> link;
    QPointer<AppIoModule> module;

private:
    std::optional<SettingGuard> m_start_delay;
    std::optional<SettingGuard> m_answer_timeout;
    QQuickView m_view;
};
