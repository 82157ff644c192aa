/*
 * Loads the whole gallery scene into one window and checks that it comes up complete. A message
 * handler installed before loading gathers warnings, and the tests then look up items in the scene
 * by class or object name, paint them and switch edit mode on and off. All tests share the one
 * view, so each must leave it as it found it.
 */
#include "Wait.h"

#include "app/GalleryView.h"
#include "items/ItemArrow.h"
#include "items/ItemFloor.h"
#include "items/ItemFloorButton.h"
#include "items/ItemLogo.h"
#include "items/ItemNameplate.h"
#include "items/ItemTime.h"
#include "items/ItemTouchButton.h"
#include "items/UsrItems.h"
#include "tst_display_items_support.h"

#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace display_items_test;

namespace {
// A Qt message handler is a plain function without a context argument, so what it collects has to
// live outside the test class.
QStringList g_warnings;
QtMessageHandler g_previous_handler = nullptr;

void collect_warnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Debug and info messages are passed on without being counted. Every message still reaches the
    // previous handler, so the test's own output is kept.
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        g_warnings << text;
    g_previous_handler(type, context, text);
}
}  // namespace

class TestDisplayItemsGallery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void loads_without_warnings();
    void places_every_item_data();
    void places_every_item();
    void sample_pictures_are_found_data();
    void sample_pictures_are_found();
    void edit_mode_reaches_every_item();
    void cleanupTestCase();

private:
    QQuickView m_view;
};

void TestDisplayItemsGallery::initTestCase()
{
    // The order matters: the QML types must be registered before the scene that uses them is
    // loaded, and the handler must be in place by then to catch the warnings of loading.
    register_usr_items();
    g_previous_handler = qInstallMessageHandler(collect_warnings);
    m_view.resize(1200, 880);
    load_gallery(m_view, QStringLiteral(ORVANE_GALLERY_ART));
    m_view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_view));
}

void TestDisplayItemsGallery::init()
{
    // init() runs before every test and every data row. If it fails, the test itself is skipped,
    // so the tests can use rootObject() without checking it again.
    QCOMPARE(m_view.status(), QQuickView::Ready);
    QVERIFY(m_view.rootObject());
}

void TestDisplayItemsGallery::loads_without_warnings()
{
    QVERIFY(m_view.errors().isEmpty());
    QCOMPARE(m_view.rootObject()->objectName(), QStringLiteral("ui_gallery"));
    // Warnings of polishing and painting come with a frame.
    QSignalSpy frame(&m_view, &QQuickWindow::frameSwapped);
    m_view.update();
    WAIT_VERIFY(!frame.isEmpty(), 5000);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
}

void TestDisplayItemsGallery::places_every_item_data()
{
    QTest::addColumn<QString>("type");
    for (const char *type : {"ItemTime", "ItemFloor", "ItemArrow", "ItemFloorButton", "ItemTouchButton",
                             "ItemNameplate", "ItemLogo"})
        QTest::newRow(type) << QString::fromLatin1(type);
}

void TestDisplayItemsGallery::places_every_item()
{
    QFETCH(QString, type);
    // The search covers children at every depth. The class name has to match exactly, so an item
    // of a derived class would not count.
    const QList<ItemBase *> items = m_view.rootObject()->findChildren<ItemBase *>();
    const bool found = std::any_of(items.begin(), items.end(), [&](ItemBase *item) {
        return QString::fromLatin1(item->metaObject()->className()) == type;
    });
    QVERIFY(found);
}

void TestDisplayItemsGallery::sample_pictures_are_found_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("arrow") << "ui_gallery_arrow";
    QTest::newRow("floor in images") << "ui_gallery_floor_images";
    QTest::newRow("floor buttons") << "ui_gallery_floorbutton";
    QTest::newRow("touch button") << "ui_gallery_touchbutton";
    QTest::newRow("nameplate") << "ui_gallery_nameplate";
    QTest::newRow("logo") << "ui_gallery_logo";
}

// The items that show pictures draw something, so the pictures were found.
void TestDisplayItemsGallery::sample_pictures_are_found()
{
    QFETCH(QString, name);
    auto *item = m_view.rootObject()->findChild<ItemBase *>(name);
    QVERIFY(item);
    // An item without an area would have nothing to paint, so a wrong size is told apart from a
    // picture that was not found.
    QVERIFY(item->width() > 0 && item->height() > 0);
    QVERIFY(!is_blank(paint_item(*item)));
}

void TestDisplayItemsGallery::edit_mode_reaches_every_item()
{
    QObject *root = m_view.rootObject();
    const QList<ItemBase *> items = root->findChildren<ItemBase *>();
    QVERIFY(!items.isEmpty());
    // One property on the root has to reach each item in both directions. Switching it off again
    // also restores the shared view for later tests.
    root->setProperty("editing", true);
    for (ItemBase *item : items)
        QVERIFY2(item->modify(), item->metaObject()->className());
    root->setProperty("editing", false);
    for (ItemBase *item : items)
        QVERIFY(!item->modify());
}

void TestDisplayItemsGallery::cleanupTestCase()
{
    // Puts the earlier handler back, so messages sent while the program shuts down no longer touch
    // the global list.
    qInstallMessageHandler(g_previous_handler);
}

QTEST_MAIN(TestDisplayItemsGallery)
#include "tst_display_items_gallery.moc"
