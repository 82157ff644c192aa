/*
 * Drives an item with hover, press, move and key events and checks its position, size, cursor and
 * painting against fixed numbers. In edit mode a hover picks between moving and resizing, a press
 * sets the start of the drag, and a move applies it, so the tests send events in that order. Most
 * tests build a fresh scene, so no state passes from one to the next. The remaining tests call the
 * static helpers for solid rows, font sources and fitted pictures directly, and one shows a real
 * window to compare screen pixels.
 */
#include "ItemEvents.h"
#include "Wait.h"

#include "items/ItemBase.h"

#include <QDir>
#include <QFontDatabase>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Probe = Driven<ItemBase>;

// Qt Test calls a slot whose name ends in _data first, then runs the slot without that ending once
// per row. Column names and types must match the QFETCH lines exactly, which is why enum values
// are stored as int in several tables.
class TstItemBase : public QObject
{
    Q_OBJECT

private:
    // A 400 by 300 parent holding a 100 by 50 item at (50, 60).
    struct Scene
    {
        // Members are initialised in the order they are declared, so parent has to stand before
        // item, whose constructor receives it.
        QQuickItem parent;
        Probe *item = new Probe(&parent);
        Scene()
        {
            // These sizes set the limits the drag and key tests expect: 400 - 100 = 300 across and
            // 300 - 50 = 250 down.
            parent.setSize(QSizeF(400, 300));
            item->setSize(QSizeF(100, 50));
            item->setPosition(QPointF(50, 60));
        }
    };

private Q_SLOTS:
    void modify_write_always_notifies_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("written");
        QTest::newRow("off stays off") << false << false;
        QTest::newRow("off to on") << false << true;
        QTest::newRow("on stays on") << true << true;
        QTest::newRow("on to off") << true << false;
    }
    void modify_write_always_notifies()
    {
        QFETCH(bool, before);
        QFETCH(bool, written);
        Probe item;
        item.set_modify(before);
        // The spy is made after the first write, so it counts only the write under test.
        QSignalSpy changed(&item, &ItemBase::modifyChanged);
        item.set_modify(written);
        // One signal is expected even when the value stays the same, as in the rows "off stays
        // off" and "on stays on".
        QCOMPARE(changed.count(), 1);
        QCOMPARE(item.modify(), written);
        QCOMPARE(item.acceptHoverEvents(), written);
        QCOMPARE(item.cursor().shape(), Qt::ArrowCursor);
    }

    void hover_picks_resize_mode_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("mode");
        QTest::addColumn<Qt::CursorShape>("cursor");
        // The item is 100 by 50: the edge zones start after 80 and after 30.
        QTest::newRow("middle") << QPointF(40, 10) << int(ItemBase::Move) << Qt::ArrowCursor;
        QTest::newRow("x 80 is not the edge") << QPointF(80, 10) << int(ItemBase::Move) << Qt::ArrowCursor;
        QTest::newRow("x 81 is the edge") << QPointF(81, 10) << int(ItemBase::ResizeWidth) << Qt::SizeHorCursor;
        QTest::newRow("x 80.4 rounds to 80") << QPointF(80.4, 10) << int(ItemBase::Move) << Qt::ArrowCursor;
        QTest::newRow("x 80.6 rounds to 81") << QPointF(80.6, 10) << int(ItemBase::ResizeWidth) << Qt::SizeHorCursor;
        QTest::newRow("y 30 is not the edge") << QPointF(40, 30) << int(ItemBase::Move) << Qt::ArrowCursor;
        QTest::newRow("y 31 is the edge") << QPointF(40, 31) << int(ItemBase::ResizeHeight) << Qt::SizeVerCursor;
        // 99 is past 80 and 49 is past 30, so both zones apply and the item resizes in both
        // directions.
        QTest::newRow("corner") << QPointF(99, 49) << int(ItemBase::ResizeBoth) << Qt::SizeFDiagCursor;
    }
    void hover_picks_resize_mode()
    {
        QFETCH(QPointF, at);
        QFETCH(int, mode);
        QFETCH(Qt::CursorShape, cursor);
        Scene scene;
        // Hover has an effect only in edit mode, so this must come before the hovers.
        scene.item->set_modify(true);
        scene.item->hover(QPointF(99, 49));  // a mode left over must be replaced
        scene.item->hover(at);
        QCOMPARE(int(scene.item->resize_mode()), mode);
        QCOMPARE(scene.item->cursor().shape(), cursor);
    }

    void hover_outside_edit_mode_changes_nothing()
    {
        Scene scene;
        // In edit mode this corner would pick ResizeBoth; here the mode must stay at Move.
        scene.item->hover(QPointF(99, 49));
        QCOMPARE(int(scene.item->resize_mode()), int(ItemBase::Move));
    }

    void drag_moves_within_parent_data()
    {
        // Targets are in the item's own coordinates, so the shift is the target minus the press
        // point. For (30, 25) that is (20, 15), which takes the item from (50, 60) to (70, 75).
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("position");
        // Pressed at (10, 10); the item may go to 0..300 across and 0..250 down.
        QTest::newRow("a little") << QPointF(30, 25) << QPointF(70, 75);
        QTest::newRow("past the left edge") << QPointF(-200, 10) << QPointF(0, 60);
        QTest::newRow("past the top edge") << QPointF(10, -200) << QPointF(50, 0);
        // The shift of 990 would put the item at x 1040; it stops at 300, where its right edge
        // meets the parent's.
        QTest::newRow("past the right edge") << QPointF(1000, 10) << QPointF(300, 60);
        QTest::newRow("past the bottom edge") << QPointF(10, 1000) << QPointF(50, 250);
        // 50 + 250 = 300 and 60 + 190 = 250, so the item lands on both limits without being cut
        // back.
        QTest::newRow("exactly to the limit") << QPointF(260, 200) << QPointF(300, 250);
    }
    void drag_moves_within_parent()
    {
        QFETCH(QPointF, to);
        QFETCH(QPointF, position);
        Scene scene;
        scene.item->set_modify(true);
        QVERIFY(scene.item->press(QPointF(10, 10)));
        // No hover came before the press, so the mode is still Move.
        scene.item->move(to);
        QCOMPARE(scene.item->position(), position);
    }

    void drag_resizes_from_edges_data()
    {
        QTest::addColumn<QPointF>("hover_at");
        QTest::addColumn<QPointF>("to");
        // Only the axis of the chosen edge counts. In "wider" the pointer goes from x 95 to 125,
        // so 100 + 30 = 130, and its 30 pixels downwards leave the height at 50.
        QTest::addColumn<QSizeF>("size");
        // Pressed where hovered; the item is 100 by 50.
        QTest::newRow("wider") << QPointF(95, 10) << QPointF(125, 40) << QSizeF(130, 50);
        QTest::newRow("narrower, never below 2") << QPointF(95, 10) << QPointF(-500, 10) << QSizeF(2, 50);
        QTest::newRow("higher") << QPointF(10, 45) << QPointF(60, 75) << QSizeF(100, 80);
        QTest::newRow("lower, never below 2") << QPointF(10, 45) << QPointF(10, -500) << QSizeF(100, 2);
        // The pointer moves by 10 on each axis, so 100 by 50 becomes 110 by 60.
        QTest::newRow("both") << QPointF(95, 45) << QPointF(105, 55) << QSizeF(110, 60);
        QTest::newRow("both, never below 2") << QPointF(95, 45) << QPointF(-300, -300) << QSizeF(2, 2);
    }
    void drag_resizes_from_edges()
    {
        QFETCH(QPointF, hover_at);
        QFETCH(QPointF, to);
        QFETCH(QSizeF, size);
        Scene scene;
        scene.item->set_modify(true);
        // The hover chooses the edge; without it the press and move would drag the item instead of
        // resizing it.
        scene.item->hover(hover_at);
        scene.item->press(hover_at);
        scene.item->move(to);
        QCOMPARE(scene.item->size(), size);
        // The top left corner stays put while resizing, even when the pointer goes far past it and
        // the size stops at 2.
        QCOMPARE(scene.item->position(), QPointF(50, 60));
    }

    void outside_edit_mode_press_is_taken_but_nothing_moves()
    {
        Scene scene;
        // The press is still reported as taken outside edit mode, although neither the move nor
        // the arrow key after it may shift the item.
        QVERIFY(scene.item->press(QPointF(10, 10)));
        scene.item->move(QPointF(100, 100));
        QCOMPARE(scene.item->position(), QPointF(50, 60));
        scene.item->key(Qt::Key_Left);
        QCOMPARE(scene.item->position(), QPointF(50, 60));
    }

    void arrow_keys_stay_within_parent_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QPointF>("position");
        QTest::newRow("left") << QPointF(50, 60) << int(Qt::Key_Left) << QPointF(49, 60);
        // At a limit the key must leave the position alone rather than step outside the parent.
        QTest::newRow("left at 0") << QPointF(0, 60) << int(Qt::Key_Left) << QPointF(0, 60);
        QTest::newRow("up") << QPointF(50, 60) << int(Qt::Key_Up) << QPointF(50, 59);
        QTest::newRow("up at 0") << QPointF(50, 0) << int(Qt::Key_Up) << QPointF(50, 0);
        QTest::newRow("right") << QPointF(50, 60) << int(Qt::Key_Right) << QPointF(51, 60);
        QTest::newRow("right at the limit") << QPointF(300, 60) << int(Qt::Key_Right) << QPointF(300, 60);
        QTest::newRow("down") << QPointF(50, 60) << int(Qt::Key_Down) << QPointF(50, 61);
        QTest::newRow("down at the limit") << QPointF(50, 250) << int(Qt::Key_Down) << QPointF(50, 250);
        QTest::newRow("other key") << QPointF(50, 60) << int(Qt::Key_A) << QPointF(50, 60);
    }
    void arrow_keys_stay_within_parent()
    {
        QFETCH(QPointF, start);
        QFETCH(int, key);
        QFETCH(QPointF, position);
        Scene scene;
        scene.item->set_modify(true);
        // Set directly, so a row can start exactly on a limit without a drag.
        scene.item->setPosition(start);
        scene.item->press(QPointF(1, 1));  // takes the limits from the parent
        scene.item->key(key);
        QCOMPARE(scene.item->position(), position);
    }

    void right_and_down_keys_work_before_any_press_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QPointF>("position");
        QTest::newRow("right") << int(Qt::Key_Right) << QPointF(51, 60);
        QTest::newRow("down") << int(Qt::Key_Down) << QPointF(50, 61);
    }
    void right_and_down_keys_work_before_any_press()
    {
        QFETCH(int, key);
        QFETCH(QPointF, position);
        Scene scene;
        scene.item->set_modify(true);
        // No press has come first, so the limits have not been taken from the parent yet. Limits
        // that are still unset must not hold the item back, and it has to make its one pixel step.
        scene.item->key(key);
        QCOMPARE(scene.item->position(), position);
    }

    void delete_key_removes_item_in_edit_mode_only()
    {
        Scene scene;
        scene.item->setObjectName(QStringLiteral("doomed"));
        // QPointer turns null when the object is destroyed, so it can be tested after the
        // deletion. The plain pointer in the scene would dangle then.
        QPointer<Probe> item = scene.item;
        item->key(Qt::Key_Delete);
        // No event loop runs in the test, so deferred deletions are delivered by hand. Without
        // this the item would survive in either mode and the first check would prove nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(item);
        item->set_modify(true);
        // The message has to be announced before the key that causes it; the test fails if it
        // never arrives.
        QTest::ignoreMessage(QtDebugMsg, "delete: doomed");
        item->key(Qt::Key_Delete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!item);
    }

    void edit_frame_is_painted_in_edit_mode_only()
    {
        Scene scene;
        const QRgb red = QColor(Qt::red).rgba();
        // A new item is not in edit mode, so nothing at all may be visible.
        QCOMPARE(count_visible_pixels(scene.item->rendered()), 0);
        scene.item->set_modify(true);
        const QImage framed = scene.item->rendered();
        QCOMPARE(framed.pixel(0, 20), red);
        // The top line shows in row 1 while row 0 stays clear, unlike the left line, which is
        // already red in column 0.
        QCOMPARE(framed.pixel(50, 1), red);
        QCOMPARE(framed.pixel(50, 0), QColor(Qt::transparent).rgba());
        QCOMPARE(framed.pixel(50, 25), QColor(Qt::transparent).rgba());
    }

    // What a shown item puts on the screen follows its paint through every
    // repaint and resize (the scene graph's node for the item is the item's).
    void shown_item_follows_repaints_and_resizes()
    {
        QQuickWindow window;
        window.resize(300, 200);
        Probe *item = new Probe(window.contentItem());
        item->setParentItem(window.contentItem());
        item->setPosition(QPointF(10, 10));
        item->setSize(QSizeF(100, 50));
        item->set_modify(true);
        window.show();
        // The screen can only be grabbed once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString red = QStringLiteral("#ffff0000");
        // The window's own white shows through where the item paints nothing.
        const QString clear = QStringLiteral("#ffffffff");
        // What the window shows: its contents as the platform has them, drawn
        // by the window's own renderer, which updates the changed parts only.
        auto shown = [&](int x, int y) {
            // Grabs by window id, so x and y count from the window's corner, not the item's:
            // window (10, 35) is item (0, 25).
            const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
            // A platform may give no picture; the text returned then matches no colour, so the
            // comparison fails with a readable value.
            if (screen.isNull())
                return QStringLiteral("no picture");
            return screen.pixelColor(x, y).name(QColor::HexArgb);
        };
        // Drawing happens some time after the change, so the first check after each change waits.
        // The plain comparisons that follow then look at a window that is already updated.
        WAIT_COMPARE(shown(10, 35), red, default_wait_ms);     // left edge of the frame
        QCOMPARE(shown(108, 35), red);        // right edge, at x 100 - 2
        QCOMPARE(shown(50, 35), clear);       // the inside stays see-through

        // The right line moves to 10 + 200 - 2 = 208. The old one at 108 now lies inside the item
        // and must be gone, which shows that the earlier drawing was replaced.
        item->setSize(QSizeF(200, 80));
        WAIT_COMPARE(shown(208, 50), red, default_wait_ms);
        QCOMPARE(shown(108, 50), clear);

        // Leaving edit mode has to take the frame off the screen as well, on both sides.
        item->set_modify(false);
        WAIT_COMPARE(shown(10, 35), clear, default_wait_ms);
        QCOMPARE(shown(208, 50), clear);
    }

    void longest_solid_rows_data()
    {
        using Rows = QVector<QVector<QRgb>>;
        const QRgb grey = qRgb(0xee, 0xee, 0xee);
        const QRgb red = qRgb(0xff, 0, 0);
        const QRgb clear = 0;
        // Premultiplied, because the picture built from the rows uses a premultiplied format.
        const QRgb half = qPremultiply(qRgba(0, 0, 0xff, 0x80));
        const QVector<QRgb> greys(4, grey);
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("one colour") << Rows(5, greys) << 0 << 5 << grey;
        // Fully transparent rows count as a solid run, unlike the translucent ones further down.
        QTest::newRow("clear") << Rows(3, QVector<QRgb>(4, clear)) << 0 << 3 << clear;
        QTest::newRow("edge rows differ")
            << Rows{{clear, grey, grey, clear}, greys, greys, greys, {grey, grey, red, grey}} << 1 << 3 << grey;
        // Row 2 has one red pixel, so it ends the run of rows 0 and 1. Rows 3 to 5 form the longer
        // run, giving first 3 and count 3.
        QTest::newRow("one pixel splits a run")
            << Rows{greys, greys, {grey, red, grey, grey}, greys, greys, greys} << 3 << 3 << grey;
        // The length decides, not which run comes first: two grey rows lose to the three red rows
        // that start at row 2.
        QTest::newRow("longer run of another colour")
            << Rows{greys, greys, QVector<QRgb>(4, red), QVector<QRgb>(4, red), QVector<QRgb>(4, red)} << 2 << 3 << red;
        QTest::newRow("translucent rows are no run") << Rows(4, QVector<QRgb>(4, half)) << 0 << 0 << QRgb(0);
        // Each row alternates two colours, so none qualifies and the result is first 0, count 0
        // and colour 0.
        QTest::newRow("no row is one colour") << Rows(3, QVector<QRgb>{grey, red, grey, red}) << 0 << 0 << QRgb(0);
    }
    void longest_solid_rows()
    {
        QFETCH(QVector<QVector<QRgb>>, rows);
        // The width comes from the first row, so a table needs at least one row, and all its rows
        // must be equally long for each pixel to be set.
        QImage picture(rows.first().size(), rows.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < rows.size(); ++y)
            for (int x = 0; x < rows[y].size(); ++x)
                picture.setPixel(x, y, rows[y][x]);
        const ItemBase::SolidRows found = ItemBase::longest_solid_rows(picture);
        QTEST(found.first, "first");
        QTEST(found.count, "count");
        QTEST(found.colour, "colour");
    }

    void font_source_rule()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString not_a_font = dir.filePath(QStringLiteral("notes.ttf"));
        QFile file(not_a_font);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a font at all");
        file.close();

        QString stored;
        QString family = QStringLiteral("Previous");
        // The result tells whether the path changed, not whether a font was loaded. The path is
        // stored even for a file that is no font, while the family keeps its previous value.
        QVERIFY(ItemBase::apply_font_source(not_a_font, stored, family));
        QCOMPARE(stored, not_a_font);
        QCOMPARE(family, QStringLiteral("Previous"));
        // The same path again is no change, so a file that failed to load is not reported a second
        // time.
        QVERIFY(!ItemBase::apply_font_source(not_a_font, stored, family));

        const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
        // Skipping ends the test here; the checks above have already run and need no installed
        // font.
        if (!QFile::exists(font))
            QSKIP("no DejaVu font installed");
        QVERIFY(ItemBase::apply_font_source(font, stored, family));
        QCOMPARE(family, QStringLiteral("DejaVu Sans Mono"));
    }

    void fitted_image_load_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QSize>("size");
        QTest::newRow("empty path") << QString() << QSize(50, 50) << QSize();
        QTest::newRow("missing file") << QStringLiteral("missing.png") << QSize(50, 50) << QSize();
        QTest::newRow("not a picture") << QStringLiteral("text.png") << QSize(50, 50) << QSize();
        // The picture is 200 by 100 and keeps its proportions: the width limits it to a quarter,
        // which gives 50 by 25.
        QTest::newRow("wide into a square") << QStringLiteral("wide.png") << QSize(50, 50) << QSize(50, 25);
        // Here the height is the limit: 20 / 100 is a fifth, so the width becomes 40 although 400
        // is allowed.
        QTest::newRow("wide into a flat box") << QStringLiteral("wide.png") << QSize(400, 20) << QSize(40, 20);
        // A default QSize is invalid and asks for the picture at its own size.
        QTest::newRow("no scaling") << QStringLiteral("wide.png") << QSize() << QSize(200, 100);
    }
    void fitted_image_load()
    {
        QFETCH(QString, name);
        QFETCH(QSize, target);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        QImage wide(200, 100, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        QVERIFY(wide.save(dir.filePath(QStringLiteral("wide.png"))));
        QFile text(dir.filePath(QStringLiteral("text.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("plain words");
        // Closed before loading, so the words are on disk when the file is read as a picture.
        text.close();

        // An empty name must stay an empty path; joined to the folder it would name the folder
        // itself.
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        const QPixmap pixmap = ItemBase::load_fitted_image(path, target);
        // A default QSize also counts as empty, so rows that expect no picture expect a null
        // pixmap.
        QCOMPARE(pixmap.isNull(), size.isEmpty());
        if (!size.isEmpty())
            QCOMPARE(pixmap.size(), size);
    }
};

// Creates the application object before the test object, which the items, the pixmaps and the
// window need.
QTEST_MAIN(TstItemBase)
#include "tst_itembase.moc"
