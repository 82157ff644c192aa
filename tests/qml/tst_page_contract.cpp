// The function pages as the native side sees them: found properties set with
// setProperty, functions invoked by name with QVariant arguments, QML signals
// connected by their C++ signatures.
#include "iomodule/PageRules.h"
#include "items/UsrItems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml>
#include <QtTest>

// Stands in for the application object's slots.
class Receiver : public QObject
{
    Q_OBJECT

public slots:
    // The bodies are empty because signals_connect() only connects to these slots. What counts is
    // the parameter list that moc records, one slot each for text, int and no argument.
    void take_text(const QString &) {}
    void take_int(int) {}
    void take_nothing() {}
};

// Each test function builds its own page with create_page(), drives it through properties and
// invokeMethod(), and deletes it on return through a QScopedPointer. No page state passes from one
// test to the next; only the engine is shared.
class tst_page_contract : public QObject
{
    Q_OBJECT

private:
    // Shared by the pages of all tests. As a member it outlives every page, since those are
    // deleted when their test function returns.
    QQmlEngine engine_;

    // Returns a page without a parent, so the caller owns it, or null after printing the
    // component's errors. The component itself may go out of scope here, because the object it
    // created does not depend on it.
    QObject *create_page(const QString &document)
    {
        QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/MenuPage/") + document));
        QObject *page = component.create();
        if (!page)
            qWarning() << component.errorString();
        return page;
    }

    // Searches the whole QObject tree below `root`, not `root` itself, and returns the first
    // object whose property equals `value`, or null. This finds parts of a page by what they show,
    // without needing object names.
    static QObject *find_by_property(QObject *root, const char *name, const QVariant &value)
    {
        const auto all = root->findChildren<QObject *>();
        for (QObject *o : all) {
            if (o->property(name) == value)
                return o;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Both registrations must come before the first create_page(), because a document's types
        // are resolved when its component is loaded.
        register_usr_items();
        PageRules::register_type();
        // Test mode sends the writable QStandardPaths locations to separate test directories, away
        // from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("OV"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("orvane.test"));
    }

    // SIGNAL() and SLOT() produce plain strings with a leading code digit, such as
    // "2firmware_select(QString)" for a signal, so a signature can travel through a QByteArray
    // column. Each row pairs a signal with the Receiver slot that takes the same parameters.
    void signals_connect_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QByteArray>("slot");
        QTest::newRow("update: firmware_select") << "PageDevUpdate.qml"
            << QByteArray(SIGNAL(firmware_select(QString))) << QByteArray(SLOT(take_text(QString)));
        QTest::newRow("update: selfDelete") << "PageDevUpdate.qml"
            << QByteArray(SIGNAL(selfDelete())) << QByteArray(SLOT(take_nothing()));
        QTest::newRow("param: ui_param_cfg") << "PageParamConfig.qml"
            << QByteArray(SIGNAL(ui_param_cfg(int))) << QByteArray(SLOT(take_int(int)));
        QTest::newRow("param: selfDelete") << "PageParamConfig.qml"
            << QByteArray(SIGNAL(selfDelete())) << QByteArray(SLOT(take_nothing()));
        QTest::newRow("status: dev_status_refresh") << "PageDevStatus.qml"
            << QByteArray(SIGNAL(dev_status_refresh())) << QByteArray(SLOT(take_nothing()));
        QTest::newRow("calibration: start_calibration") << "PageDevCalibration.qml"
            << QByteArray(SIGNAL(start_calibration())) << QByteArray(SLOT(take_nothing()));
        QTest::newRow("calibration: page_return") << "PageDevCalibration.qml"
            << QByteArray(SIGNAL(page_return())) << QByteArray(SLOT(take_nothing()));
    }

    void signals_connect()
    {
        QFETCH(QString, document);
        QFETCH(QByteArray, signal);
        QFETCH(QByteArray, slot);
        QScopedPointer<QObject> page(create_page(document));
        QVERIFY(page);
        Receiver r;
        // A string-based connect is checked at run time. If the page lacks the signal, or its
        // parameter types differ from the signature, the returned connection is invalid and
        // converts to false.
        QVERIFY(connect(page.data(), signal.constData(), &r, slot.constData()));
    }

    void update_page_calls()
    {
        QScopedPointer<QObject> page(create_page(QStringLiteral("PageDevUpdate.qml")));
        QVERIFY(page);
        page->setProperty("appinfo", QStringList{"APP.PX30", "V1.0.0", "2026-01-01"});
        page->setProperty("bootinfo", QStringList{"KWQ.BOOT", "V0.9", ""});
        page->setProperty("bin_path", QStringLiteral("/opt/fw/io.bin"));
        page->setProperty("bin_name", QStringLiteral("io.bin"));
        // No translator is installed in this program, so the searches use the Chinese source
        // texts.
        QVERIFY(find_by_property(page.data(), "text", QStringLiteral("APP.PX30")));
        QVERIFY(find_by_property(page.data(), "text", QStringLiteral("KWQ.BOOT")));
        QVERIFY(find_by_property(page.data(), "text", QStringLiteral("固件：io.bin")));

        // The spy must exist before the call, as it records only what is emitted after its
        // creation.
        QSignalSpy select(page.data(), SIGNAL(firmware_select(QString)));
        QVERIFY(QMetaObject::invokeMethod(page.data(), "update_handle"));
        QCOMPARE(select.count(), 1);
        // The signal carries `bin_path`, while the page displays `bin_name`.
        QCOMPARE(select.at(0).at(0).toString(), QStringLiteral("/opt/fw/io.bin"));

        // The caption's parent is the object that gets enabled and disabled. It is looked up once
        // and kept for the checks of the whole cycle below.
        QObject *update = find_by_property(page.data(), "text", QStringLiteral("更新"))->parent();
        QVERIFY(!update->property("enabled").toBool());
        // Parameters of a QML function without type annotations are seen from C++ as QVariant, so
        // the argument has to be passed as one. The format turns 57 into "升级中：57%", a progress
        // text that must leave the button disabled.
        QVERIFY(QMetaObject::invokeMethod(page.data(), "set_update_info",
                                          Q_ARG(QVariant, QVariant(QString::asprintf("升级中：%d%%", 57)))));
        QVERIFY(find_by_property(page.data(), "text", QStringLiteral("升级中：57%")));
        QVERIFY(!update->property("enabled").toBool());
        // The literal "success" is the status that ends an update and enables the button again.
        QVERIFY(QMetaObject::invokeMethod(page.data(), "set_update_info",
                                          Q_ARG(QVariant, QVariant(QStringLiteral("success")))));
        QVERIFY(update->property("enabled").toBool());

        // A second round shows the other way back: enable_select() enables the button without any
        // status text.
        QVERIFY(QMetaObject::invokeMethod(page.data(), "update_handle"));
        QVERIFY(!update->property("enabled").toBool());
        QVERIFY(QMetaObject::invokeMethod(page.data(), "enable_select"));
        QVERIFY(update->property("enabled").toBool());
    }

    void param_page_round_trip()
    {
        QScopedPointer<QObject> page(create_page(QStringLiteral("PageParamConfig.qml")));
        QVERIFY(page);
        // Eight values in a fixed order, address first. The row titled "IP地址：" must show entry 0.
        const QStringList params{"192.168.2.100", "0", "255.255.255.0", "100",
                                 "192.168.2.1", "200", "3000", "300"};
        page->setProperty("paramlist", params);
        QObject *ip = find_by_property(page.data(), "title", QStringLiteral("IP地址："));
        QVERIFY(ip);
        QCOMPARE(ip->property("value").toString(), params.at(0));

        // An edit in a row is what the native side reads back on a save.
        QVERIFY(QMetaObject::invokeMethod(ip, "set_txt", Q_ARG(QVariant, QVariant(QStringLiteral("10.0.0.9")))));
        // Only entry 0 differs from what was set, so comparing the whole list also proves that
        // editing one row leaves the other seven values in place.
        QStringList expected = params;
        expected[0] = QStringLiteral("10.0.0.9");
        QCOMPARE(page->property("paramlist").toStringList(), expected);

        QSignalSpy cfg(page.data(), SIGNAL(ui_param_cfg(int)));
        // The number handed to the button handler must come out unchanged as the argument of
        // ui_param_cfg.
        QVERIFY(QMetaObject::invokeMethod(page.data(), "button_clik_handle", Q_ARG(QVariant, 1)));
        QCOMPARE(cfg.count(), 1);
        QCOMPARE(cfg.at(0).at(0).toInt(), 1);
        QVERIFY(QMetaObject::invokeMethod(page.data(), "ui_show_param_result",
                                          Q_ARG(QVariant, QVariant(QStringLiteral("成功")))));
        QVERIFY(find_by_property(page.data(), "text", QStringLiteral("成功")));
    }

    void status_page_rows()
    {
        QScopedPointer<QObject> page(create_page(QStringLiteral("PageDevStatus.qml")));
        QVERIFY(page);
        // The port number is the last of the eight entries, so finding "502" in its row shows that
        // the list is read through to its end in the expected order.
        page->setProperty("statusinfo", QStringList{"0天0小时0分0秒", "00-00-00-00-00-00", "0.0.0.0",
                                                    "0", "0", "无", "无", "502"});
        QObject *port = find_by_property(page.data(), "title", QStringLiteral("端口号："));
        QVERIFY(port);
        QCOMPARE(port->property("text").toString(), QStringLiteral("502"));
    }

    void calibration_page_end()
    {
        QScopedPointer<QObject> page(create_page(QStringLiteral("PageDevCalibration.qml")));
        QVERIFY(page);
        QSignalSpy start(page.data(), SIGNAL(start_calibration()));
        // No event loop runs between these calls, so the signal and both texts must come from the
        // calls themselves, not from a timer or a queued event.
        QVERIFY(QMetaObject::invokeMethod(page.data(), "calibration_work"));
        QCOMPARE(start.count(), 1);
        QVERIFY(find_by_property(page.data(), "text", QStringLiteral("校准中...")));
        QVERIFY(QMetaObject::invokeMethod(page.data(), "end_calibration"));
        QVERIFY(find_by_property(page.data(), "text", QStringLiteral("校准完成!")));
    }
};

QTEST_MAIN(tst_page_contract)

#include "tst_page_contract.moc"
