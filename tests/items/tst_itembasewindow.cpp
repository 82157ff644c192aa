/*
 * Tests the window item's hit zones, button signals, dragging, painting and scene graph nodes by
 * sending it events directly through the Driven wrapper. Tests that need only the item build a
 * bare Window and read its state, signals or rendered image. The drag tests need a real window to
 * move, so they use ShownWindow, which builds the object chain of item, content item and view.
 * QtTest calls a _data function first, then runs the test of the same name once per row, with
 * QFETCH reading the columns by name.
 */
#include "ItemEvents.h"
#include "Wait.h"

#include "items/ItemBaseWindow.h"
#include "items/UsrItems.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QSGImageNode>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Window = Driven<ItemBaseWindow>;

class TstItemBaseWindow : public QObject
{
    Q_OBJECT

private:
    // A shown view holding a window item `width` by 200 the way a view holds
    // its root item: the item's object parent is the view's content item.
    struct ShownWindow
    {
        QQuickView view;
        // Owned by the view's content item once the constructor has run, so destroying the view
        // deletes it and nothing here may delete it as well.
        Window *item = new Window;

        explicit ShownWindow(int width)
        {
            item->setSize(QSizeF(width, 200));
            item->setParentItem(view.contentItem());
            // setParentItem sets only the visual parent. Without this call item->parent() would be
            // null and the step from item to view by object parents would fail.
            item->setParent(view.contentItem());
            view.setFlags(Qt::Window | Qt::FramelessWindowHint);
            view.resize(width, 200);
            // The drag tests count from this position, so their expected values change with it.
            view.setPosition(100, 100);
            view.show();
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        // QtTest runs this once before the other tests. The QML written in
        // root_item_of_a_view_sees_the_view_two_levels_up imports QtQuick.Usr, so the types have
        // to be registered before that view loads its source.
        register_usr_items();
    }

    void button_zones_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("zone");
        // 800 wide: the close zone is x 771 and up, the minimise zone x 751..764, both above y 18.
        QTest::newRow("close, left edge") << QPoint(771, 17) << int(ItemBaseWindow::CloseButton);
        QTest::newRow("close, right edge") << QPoint(800, 0) << int(ItemBaseWindow::CloseButton);
        QTest::newRow("x 770 is no button") << QPoint(770, 17) << int(ItemBaseWindow::NoButton);
        QTest::newRow("y 18 is no button") << QPoint(780, 18) << int(ItemBaseWindow::NoButton);
        QTest::newRow("minimise, left edge") << QPoint(751, 5) << int(ItemBaseWindow::MinimiseButton);
        QTest::newRow("minimise, right edge") << QPoint(764, 17) << int(ItemBaseWindow::MinimiseButton);
        QTest::newRow("x 750 is no button") << QPoint(750, 5) << int(ItemBaseWindow::NoButton);
        QTest::newRow("x 765 is no button") << QPoint(765, 5) << int(ItemBaseWindow::NoButton);
        QTest::newRow("body") << QPoint(400, 300) << int(ItemBaseWindow::NoButton);
    }
    void button_zones()
    {
        QFETCH(QPoint, at);
        QFETCH(int, zone);
        Window window;
        window.setSize(QSizeF(800, 600));
        window.hover(at);
        QCOMPARE(int(window.button_zone()), zone);
        // Moving on to the body must clear the zone again; a zone must not outlast the pointer's
        // stay on the button.
        window.hover(QPoint(400, 300));
        QCOMPARE(int(window.button_zone()), int(ItemBaseWindow::NoButton));
    }

    void presses_report_buttons_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("closes");
        QTest::addColumn<int>("minimises");
        // Both button points lie well inside their zones at 800 wide: 784 is past 771, 757 is
        // within 751..764, and y 14 is above 18. The title bar point has a fitting y but neither x
        // range.
        QTest::newRow("close button") << QPoint(784, 14) << 1 << 0;
        QTest::newRow("minimise button") << QPoint(757, 14) << 0 << 1;
        QTest::newRow("title bar") << QPoint(400, 10) << 0 << 0;
    }
    void presses_report_buttons()
    {
        QFETCH(QPoint, at);
        QFETCH(int, closes);
        QFETCH(int, minimises);
        Window window;
        window.setSize(QSizeF(800, 600));
        QSignalSpy close_win(&window, &ItemBaseWindow::close_win);
        QSignalSpy show_min(&window, &ItemBaseWindow::show_min);
        window.hover(at);
        QVERIFY(window.press(at));
        QCOMPARE(close_win.count(), closes);
        QCOMPARE(show_min.count(), minimises);
    }

    // The button is decided by where the press lands, also without a hover
    // before it and after a hover that left the pointer on a button.
    void press_ignores_stale_hover_data()
    {
        QTest::addColumn<QPoint>("hovered");
        QTest::addColumn<QPoint>("pressed");
        QTest::addColumn<int>("closes");
        QTest::newRow("hovered close, pressed body") << QPoint(784, 14) << QPoint(300, 300) << 0;
        QTest::newRow("hovered minimise, pressed body") << QPoint(757, 14) << QPoint(300, 300) << 0;
        // A negative x marks a row without a hover; the test body then skips the hover call.
        QTest::newRow("no hover, pressed close") << QPoint(-1, -1) << QPoint(784, 14) << 1;
    }
    void press_ignores_stale_hover()
    {
        QFETCH(QPoint, hovered);
        QFETCH(QPoint, pressed);
        QFETCH(int, closes);
        Window window;
        window.setSize(QSizeF(800, 600));
        QSignalSpy close_win(&window, &ItemBaseWindow::close_win);
        QSignalSpy show_min(&window, &ItemBaseWindow::show_min);
        if (hovered.x() >= 0)
            window.hover(hovered);
        // With hover off, the press is the first thing to tell the item where the pointer now is.
        // An item that trusted the zone remembered from the hover would report the wrong button.
        window.set_modify(false);  // switches hover off
        window.press(pressed);
        QCOMPARE(close_win.count(), closes);
        // Checked in each row because the hovered minimise row expects no close either way; only
        // this count shows that the old minimise zone was not used.
        QCOMPARE(show_min.count(), 0);
    }

    void modify_off_switches_hover_off()
    {
        Window window;
        // Hover has to be on at first, or the check below would pass without set_modify having
        // done anything.
        QVERIFY(window.acceptHoverEvents());
        window.set_modify(false);
        QVERIFY(!window.acceptHoverEvents());
    }

    void root_item_of_a_view_sees_the_view_two_levels_up()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("window.qml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick.Usr 1.0\nItemBaseWin { width: 300; height: 200 }\n");
        // Closing flushes the buffered text to disk before the view reads the file.
        file.close();
        QQuickView view;
        view.setSource(QUrl::fromLocalFile(path));
        // The cast gives null if the QML failed to load or its root has another type, so one check
        // covers both.
        QObject *root = qobject_cast<ItemBaseWindow *>(view.rootObject());
        QVERIFY(root);
        QVERIFY(root->parent());
        QCOMPARE(root->parent()->parent(), &view);

        // The helper must give the same chain as a QML root item, otherwise the drag tests would
        // exercise a layout that a real view does not have.
        ShownWindow shown(300);
        QCOMPARE(shown.item->parent()->parent(), &shown.view);
    }

    void drag_stays_on_first_screen_data()
    {
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<QPoint>("expected");  // -1: the screen limit
        QTest::newRow("a little") << QPoint(30, 20) << QPoint(130, 120);
        QTest::newRow("far left and up") << QPoint(-5000, -5000) << QPoint(0, 0);
        QTest::newRow("far right and down") << QPoint(5000, 5000) << QPoint(-1, -1);
    }
    void drag_stays_on_first_screen()
    {
        QFETCH(QPoint, by);
        QFETCH(QPoint, expected);
        ShownWindow shown(300);
        const QRect screen = QGuiApplication::screens().first()->geometry();
        // The furthest position at which the 300 by 200 window still lies wholly on the screen. On
        // a 1920 by 1080 screen that is (1620, 880).
        if (expected.x() < 0)
            expected = QPoint(screen.width() - 300, screen.height() - 200);
        // A 500 by 400 screen leaves 200 as the limit on both axes, so the small drag to (130,
        // 120) cannot run into it.
        if (screen.width() < 500 || screen.height() < 400)
            QSKIP("first screen too small");
        QCOMPARE(shown.view.position(), QPoint(100, 100));
        shown.item->press(QPointF(50, 40));
        // The view moves by the distance between press and move: 100 + 80 - 50 = 130 across and
        // 100 + 60 - 40 = 120 down. A drag by -5000 would give -4900, which is held at 0.
        shown.item->move(QPointF(50 + by.x(), 40 + by.y()));
        QCOMPARE(shown.view.position(), expected);
    }

    void no_drag_after_minimise_until_next_press()
    {
        ShownWindow shown(300);
        // 257 is 43 from the right edge of a 300 wide window, the same distance as x 757 at 800
        // wide, so this press hits the minimise button and must not begin a drag.
        shown.item->press(QPointF(257, 14));
        shown.item->move(QPointF(200, 100));
        QCOMPARE(shown.view.position(), QPoint(100, 100));
        // A press on the body arms dragging again and gives the new reference point: 100 + 190 -
        // 200 = 90 and 100 + 95 - 100 = 95.
        shown.item->press(QPointF(200, 100));
        shown.item->move(QPointF(190, 95));
        QCOMPARE(shown.view.position(), QPoint(90, 95));
    }

    void paints_body_buttons_and_clear_corners()
    {
        Window window;
        window.setSize(QSizeF(800, 600));
        const QImage image = window.rendered();
        // rgba() includes the alpha, so this also requires the body to be fully opaque.
        QCOMPARE(image.pixel(400, 300), QColor(QStringLiteral("#eeeeee")).rgba());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(799, 599)), 0);
        QCOMPARE(image.pixel(777, 14), QColor(QStringLiteral("#ED5B2B")).rgba());  // close button
        QCOMPARE(image.pixel(750, 14), QColor(QStringLiteral("#ED5B2B")).rgba());  // minimise button
        QCOMPARE(image.pixel(770, 14), QColor(QStringLiteral("#eeeeee")).rgba());  // between them
    }

    // The screen shows the body exactly as it is painted (in a white window,
    // so see-through corners show white), while the body's nodes keep only
    // its rows with corners and buttons as pictures.
    void shown_body_is_its_paint_in_little_memory()
    {
        QQuickWindow view;
        view.resize(800, 600);
        Window *item = new Window(view.contentItem());  // deleted with the view
        item->setSize(QSizeF(800, 600));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QImage expected(800, 600, QImage::Format_RGB32);
        expected.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so the drawing is complete
        // before the image is compared.
        QPainter(&expected).drawImage(0, 0, item->rendered());
        // A lambda, so that each call takes a fresh grab. An exposed window may not have shown its
        // first frame yet, hence the waiting compare.
        const auto shown = [&] { return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32); };
        WAIT_COMPARE(shown(), expected, default_wait_ms);

        // The caller owns the returned nodes. Declared after the view, they are freed before it.
        const std::unique_ptr<QSGNode> nodes(item->paint_nodes());
        QVERIFY(nodes);
        qint64 picture_pixels = 0;
        for (QSGNode *child = nodes->firstChild(); child; child = child->nextSibling()) {
            if (auto *image = dynamic_cast<QSGImageNode *>(child)) {
                const QSize size = image->texture()->textureSize();
                picture_pixels += qint64(size.width()) * size.height();
            }
        }
        // The bound is 800 * 40 = 32000 pixels, against 480000 for a picture of the whole body.
        // The lower bound fails the test if no image node was found at all.
        QVERIFY2(picture_pixels > 0 && picture_pixels <= 800 * 40,
                 qPrintable(QStringLiteral("%1 pixels kept").arg(picture_pixels)));
    }

    void keeps_firmware_choice()
    {
        Window window;
        QVERIFY(window.property("app_bin_path").toString().isEmpty());
        // setProperty returns true only for a property declared in the class. An unknown name
        // would become a dynamic property and read back correctly, but return false, so the return
        // value matters here.
        QVERIFY(window.setProperty("app_bin_path", QStringLiteral("/data/fw/user.bin")));
        QVERIFY(window.setProperty("app_bin_name", QStringLiteral("user.bin")));
        QCOMPARE(window.property("app_bin_path").toString(), QStringLiteral("/data/fw/user.bin"));
        QCOMPARE(window.property("app_bin_name").toString(), QStringLiteral("user.bin"));
    }
};

// Supplies main() with an application object. The moc include below is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TstItemBaseWindow)
#include "tst_itembasewindow.moc"
