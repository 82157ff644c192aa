#include "items/ItemArrow.h"
#include "items/ItemBaseWindow.h"
#include "items/ItemFloor.h"
#include "items/ItemFloorButton.h"
#include "items/ItemLogo.h"
#include "items/ItemNameplate.h"
#include "items/ItemText.h"
#include "items/ItemTime.h"
#include "items/ItemTouchButton.h"
#include "items/ItemWaterRipple.h"
#include "tst_display_items_support.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace display_items_test;

namespace {
using Factory = std::function<ItemBase *()>;

// Every painted item, each with something of its own to paint.
const QList<QPair<const char *, Factory>> &items()
{
    static const QList<QPair<const char *, Factory>> list{
        {"ItemBaseWin", [] { return new ItemBaseWindow; }},
        {"ItemTouchButton", [] { return new ItemTouchButton; }},
        {"ItemLogo", [] { return new ItemLogo; }},
        {"ItemFloor",
         [] {
             auto *floor = new ItemFloor;
             floor->setProperty("floor", "3");
             return floor;
         }},
        {"ItemTime",
         [] {
             auto *clock = new ItemTime;
             clock->set_clock([] { return QDateTime(QDate(2026, 3, 5), QTime(12, 7)); });
             return clock;
         }},
        {"ItemNameplate", [] { return new ItemNameplate; }},
        {"ItemFloorButton", [] { return new ItemFloorButton; }},
        {"ItemText",
         [] {
             auto *text = new ItemText;
             text->setProperty("txt", "88");
             return text;
         }},
        // Stopped, so its water lies flat and two paints look alike.
        {"ItemWaterRipple", [] { return new ItemWaterRipple; }},
        {"ItemArrow", [] { return new ItemArrow; }},
    };
    return list;
}
}  // namespace

// The edit frame is a red outline over the item's own painting: inside it
// the item looks as it does out of edit mode, whatever brush the item's own
// painting left set.
class TestEditFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outline_only_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < items().size(); ++i)
            QTest::newRow(items().at(i).first) << i;
    }

    void outline_only()
    {
        QFETCH(int, index);
        std::unique_ptr<ItemBase> item(items().at(index).second());
        item->setSize(QSizeF(120, 80));
        item->setVisible(true);
        const QImage plain = paint_item(*item);
        item->set_modify(true);
        const QImage framed = paint_item(*item);

        // The window item has no edit frame; items without their pictures
        // paint nothing at all, frame included.
        const QString name = QString::fromLatin1(items().at(index).first);
        static const QStringList frameless{"ItemBaseWin", "ItemTouchButton", "ItemLogo", "ItemArrow"};
        const QRgb edge = framed.pixel(0, 40);
        const bool red_edge = qRed(edge) > 100 && qGreen(edge) < 50 && qBlue(edge) < 50;
        QCOMPARE(red_edge, !frameless.contains(name));
        // Inside it nothing changed.
        for (int y = 4; y < 76; ++y)
            for (int x = 4; x < 116; ++x)
                QVERIFY2(framed.pixel(x, y) == plain.pixel(x, y),
                         qPrintable(QString("pixel %1,%2 differs in edit mode").arg(x).arg(y)));
    }
};

QTEST_MAIN(TestEditFrame)
#include "tst_edit_frame.moc"
