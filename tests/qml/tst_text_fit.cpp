// Every text of every page, in Chinese and in English, fits its box and the
// 800 by 600 window: the real main document is loaded, each page is opened
// and shown with every status text it can show (taken from the catalogue),
// and every visible text item is measured as it is painted. With
// ORVANE_SCREENSHOT_DIR set, a picture of each page in each language is
// written there (scripts/make-screenshots.sh).
#include "SettingGuard.h"
#include "Wait.h"

#include "iomodule/PageRules.h"
#include "items/ItemText.h"
#include "items/UsrItems.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSignalSpy>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>

namespace {
// In scene coordinates, which is what judge() maps each text to before comparing.
const QRectF window_rect(0, 0, 800, 600);
// Rounding of painted widths and positions.
constexpr qreal tolerance = 1.0;

// Source texts of the catalogue by context.
QMap<QString, QStringList> catalogue_sources()
{
    QMap<QString, QStringList> sources;
    // Without ORVANE_SOURCE_DIR the path points nowhere useful, the file does not open and the map
    // stays empty. initTestCase() turns that into a failure, so the test cannot pass by having no
    // texts to show.
    QFile file(qEnvironmentVariable("ORVANE_SOURCE_DIR") + QStringLiteral("/translations/orvanetools_en.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return sources;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // In a catalogue the name of a context comes before its messages, so each source text
        // belongs to the name read last.
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            sources[context].append(xml.readElementText());
    }
    return sources;
}

// A text as the program shows it: translated, with its place-holders filled.
QString shown(const QString &context, const QString &source)
{
    // translate() gives back the source text itself when no installed translator knows it, which
    // is how the Chinese run gets its texts.
    QString text = QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
    // 100 gives a percentage its full three digits: "升级中：%d%%" becomes "升级中：100%". The formatting
    // also reduces "%%" to "%", so it is applied only to texts that hold "%d".
    if (text.contains(QLatin1String("%d")))
        text = QString::asprintf(text.toUtf8().constData(), 100);
    // arg() replaces the lowest-numbered place-holder, so the two steps fill one each: "%1/%2"
    // becomes "12/%2" and then "12/12".
    if (text.contains(QLatin1String("%1")))
        text = text.arg(QStringLiteral("12"));
    if (text.contains(QLatin1String("%2")))
        text = text.arg(QStringLiteral("12"));
    return text;
}

// Where a text of `painted` size lies in an item of `box` size under the
// item's alignment flags.
QRectF painted_rect(QQuickItem *item, const QSizeF &painted, int horizontal, int vertical)
{
    // Left and top are the fallback, at 0. A centred text 60 wide in an item 100 wide starts at
    // 20; one that is 120 wide starts at -10, so the rectangle shows it spilling over on both
    // sides.
    qreal x = 0;
    if (horizontal & Qt::AlignRight)
        x = item->width() - painted.width();
    else if (horizontal & Qt::AlignHCenter)
        x = (item->width() - painted.width()) / 2;
    qreal y = 0;
    if (vertical & Qt::AlignBottom)
        y = item->height() - painted.height();
    else if (vertical & Qt::AlignVCenter)
        y = (item->height() - painted.height()) / 2;
    return QRectF(QPointF(x, y), painted);
}

// True when `inner` exceeds no edge of `outer` by more than the tolerance: with an outer right
// edge at 800, a right edge at 801 still passes.
bool within(const QRectF &inner, const QRectF &outer)
{
    return inner.left() >= outer.left() - tolerance && inner.right() <= outer.right() + tolerance &&
           inner.top() >= outer.top() - tolerance && inner.bottom() <= outer.bottom() + tolerance;
}

// Leaves out top and bottom, for texts that may stand above or below the box they belong to.
bool within_horizontally(const QRectF &inner, const QRectF &outer)
{
    return inner.left() >= outer.left() - tolerance && inner.right() <= outer.right() + tolerance;
}

// Depth first, each item before its children, without `item` itself. It follows the visual tree of
// childItems(), which decides what is painted, and not QObject ownership.
QList<QQuickItem *> descendants(QQuickItem *item)
{
    QList<QQuickItem *> all;
    for (QQuickItem *child : item->childItems()) {
        all.append(child);
        all.append(descendants(child));
    }
    return all;
}
}  // namespace

class TstTextFit : public QObject
{
    Q_OBJECT

    QMap<QString, QStringList> m_sources;
    QString m_language;
    QQuickView *m_view = nullptr;
    QStringList m_failures;
    QSet<QString> m_failed;
    QRectF m_return_icon;

    // Looks below the root object of the main document by object name; null if there is no such
    // object.
    QObject *find(const char *name) const
    {
        return m_view->rootObject()->findChild<QObject *>(QString::fromLatin1(name));
    }

    // The texts come out in the language installed at the time of the call, so this belongs inside
    // a language run. A context the catalogue lacks adds nothing, and a text shared by several
    // contexts is shown once.
    QStringList texts_of(const QStringList &contexts) const
    {
        QStringList texts;
        for (const QString &context : contexts) {
            for (const QString &source : m_sources.value(context))
                texts.append(shown(context, source));
        }
        texts.removeDuplicates();
        return texts;
    }

    // A frame drawn after the last change: layouts have placed their items
    // and the window shows what is measured.
    void settle()
    {
        // The spy is set up before update() asks for a frame, so the frame that follows cannot be
        // missed.
        QSignalSpy drawn(m_view, &QQuickWindow::frameSwapped);
        m_view->update();
        WAIT_VERIFY(!drawn.isEmpty(), 10000);
    }

    // Measures every visible text of the window as it stands.
    void check(const QString &state)
    {
        settle();
        m_return_icon = return_icon_area();
        for (QQuickItem *item : descendants(m_view->contentItem())) {
            if (!item->isVisible() || item->opacity() <= 0)
                continue;
            if (auto *text = qobject_cast<ItemText *>(item))
                check_item_text(state, text);
            else if (item->inherits("QQuickText"))
                check_quick_text(state, item);
        }
        check_caption_sizes(state);
    }

    // The open page's return icon with its focus ring around it; empty where
    // no page is open.
    QRectF return_icon_area() const
    {
        for (QQuickItem *item : descendants(m_view->contentItem())) {
            if (item->objectName() == QLatin1String("ui_return") && item->isVisible())
                return item->mapRectToScene(QRectF(QPointF(0, 0), item->size())).adjusted(-5, -5, 5, 5);
        }
        return QRectF();
    }

    // The value rows of a page (captions before values) draw every caption
    // at one size: a caption shrunk to its box stands out from the others.
    void check_caption_sizes(const QString &state)
    {
        QMap<int, QString> sizes;
        for (QQuickItem *row : descendants(m_view->contentItem())) {
            if (!row->isVisible() || !row->property("titleWidth").isValid())
                continue;
            const QString title = row->property("title").toString();
            for (QQuickItem *item : descendants(row)) {
                if (item->inherits("QQuickText") && !title.trimmed().isEmpty()
                    && item->property("text").toString() == title)
                    sizes.insert(item->property("fontInfo").toMap().value(QStringLiteral("pixelSize")).toInt(), title);
            }
        }
        if (sizes.size() < 2)
            return;
        QStringList seen;
        for (auto size = sizes.cbegin(); size != sizes.cend(); ++size)
            seen << QStringLiteral("%1 px \"%2\"").arg(size.key()).arg(size.value());
        fail(state, m_view->contentItem(), sizes.first(), QStringLiteral("captions of different sizes: ") + seen.join(", "));
    }

    void check_item_text(const QString &state, ItemText *text)
    {
        if (text->txt().isEmpty() || text->height() <= 0)
            return;
        const QFontMetricsF metrics(text->fitted_font());
        // The width is that of the actual letters, but the height is the font's full line height,
        // so the result does not depend on whether a text has ascenders or descenders.
        const QSizeF painted(metrics.boundingRect(text->txt()).width(), metrics.height());
        judge(state, text, text->txt(), painted, Qt::AlignHCenter, Qt::AlignVCenter);
    }

    void check_quick_text(const QString &state, QQuickItem *item)
    {
        const QString text = item->property("text").toString();
        if (text.trimmed().isEmpty())
            return;
        // An elided text is shortened on purpose and says so with its "…".
        if (item->property("elide").toInt() != Qt::ElideNone)
            return;
        // Elided texts have returned above, so here a truncated text has lost lines without any
        // sign of it. The measuring goes on afterwards, since what remains may still be too wide.
        if (item->property("truncated").toBool())
            fail(state, item, text, QStringLiteral("lines cut off"));
        // The effective alignment is the one in force after any layout mirroring, so it tells
        // where the text is really painted.
        const QSizeF painted(item->property("paintedWidth").toReal(), item->property("paintedHeight").toReal());
        judge(state, item, text, painted, item->property("effectiveHorizontalAlignment").toInt(),
              item->property("verticalAlignment").toInt());
    }

    // Within its own box, its parent's box (a caption under an icon) and the window.
    void judge(const QString &state, QQuickItem *item, const QString &text, const QSizeF &painted, int horizontal,
               int vertical)
    {
        const QRectF local = painted_rect(item, painted, horizontal, vertical);
        if (painted.width() > item->width() + tolerance)
            fail(state, item, text, QStringLiteral("%1 px wide in a box of %2").arg(painted.width()).arg(item->width()));
        else if (item->parentItem() && item->parentItem() != m_view->contentItem() &&
                 !within_horizontally(item->mapRectToItem(item->parentItem(), local),
                                      QRectF(QPointF(0, 0), item->parentItem()->size())))
            fail(state, item, text, QStringLiteral("beyond the box it stands in"));
        const QRectF in_window = item->mapRectToScene(local);
        if (!m_return_icon.isEmpty() && in_window.intersects(m_return_icon))
            fail(state, item, text, QStringLiteral("against the return icon"));
        if (!within(in_window, window_rect))
            fail(state, item, text, QStringLiteral("beyond the window at (%1, %2, %3 x %4)")
                                        .arg(in_window.x()).arg(in_window.y()).arg(in_window.width())
                                        .arg(in_window.height()));
    }

    // Each fault once, with the first state that shows it.
    void fail(const QString &state, QQuickItem *item, const QString &text, const QString &why)
    {
        const QString name = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                          : item->objectName();
        // Cutting the reason at " at " drops the coordinates: "beyond the window at (790, 20, 40 x
        // 18)" counts as "beyond the window", so the same text in another position is not listed
        // again. Reasons with widths keep their numbers and are told apart by them.
        const QString key = text + QLatin1Char('|') + why.section(QLatin1String(" at "), 0, 0);
        if (m_failed.contains(key))
            return;
        m_failed.insert(key);
        // All five values go into one arg() call, which fills the place-holders in a single pass.
        // Chained calls could take a percent sign and digit inside a shown text for a
        // place-holder.
        m_failures.append(QStringLiteral("%1 / %2: \"%3\" (%4) %5").arg(m_language, state, text, name, why));
    }

    // Does nothing unless ORVANE_SCREENSHOT_DIR is set, so an ordinary run only measures.
    void shoot(const QString &page)
    {
        const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // With the directory "shots", the page "update" in Chinese goes to "shots/update-zh.png".
        const QString path = QStringLiteral("%1/%2-%3.png").arg(dir, page, m_language);
        settle();
        // Takes the picture from the screen, so it needs the window shown and the frame that
        // settle() waited for.
        const QImage picture = m_view->screen()->grabWindow(m_view->winId()).toImage();
        // Saving also fails for an empty picture; the size in the message, 0x0 in that case, tells
        // a failed grab from a path that cannot be written.
        QVERIFY2(picture.save(path), qPrintable(path + QStringLiteral(" %1x%2").arg(picture.width()).arg(picture.height())));
    }

    // Shows each text in turn on `line` (a property of an item or a page
    // function) and measures the window with it.
    void each_text(const QString &state, const QStringList &texts, const std::function<void(const QString &)> &show)
    {
        for (const QString &text : texts) {
            show(text);
            check(state + QStringLiteral(" with \"") + text + QLatin1Char('"'));
        }
        // Clears the line, so the last text does not remain in the states measured next.
        show(QString());
    }

    // Opens a page the way the menu does and picks it up from the signal the menu emits for a new
    // page, whose second argument is the page. The callers use 0 for update, 1 for parameters, 2
    // for status and 3 for calibration. Returns null if no signal came during the call.
    QObject *open_page(int type)
    {
        QObject *menu = find("ui_pagemainmenu");
        QSignalSpy created(menu, SIGNAL(menu_funcpage_create(int, QVariant)));
        QMetaObject::invokeMethod(menu, "createQmlPage", Q_ARG(QVariant, type));
        if (created.isEmpty())
            return nullptr;
        return created.constFirst().at(1).value<QObject *>();
    }

    void close_page(QObject *page)
    {
        // The QPointer turns null when the page is destroyed. Waiting for that keeps the texts of
        // a closing page out of the next page's measurements.
        QPointer<QObject> gone(page);
        QMetaObject::invokeMethod(page, "return_to_main_menu");
        WAIT_VERIFY(!gone, default_wait_ms);
    }

    void welcome_page()
    {
        QObject *picker = find("ui_seriallist");
        picker->setProperty("comname", QStringLiteral("/dev/ttyUSB0"));
        check(QStringLiteral("welcome"));
        shoot(QStringLiteral("welcome"));
        picker->setProperty("comname", QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
        check(QStringLiteral("welcome with a long port name"));
        QObject *info = find("ui_info");
        QStringList texts = texts_of({QStringLiteral("UpdateOutcome"), QStringLiteral("UpdateJob"), QStringLiteral("FirmwareImage")});
        texts << QCoreApplication::translate("PortSession", "通讯口异常!%1")
                     .arg(QStringLiteral("Resource temporarily unavailable"));
        each_text(QStringLiteral("welcome"), texts, [info](const QString &t) { info->setProperty("txt", t); });
        info->setProperty("txt", shown(QStringLiteral("UpdateOutcome"), QStringLiteral("获取MAC标签失败")));
        check(QStringLiteral("welcome, silent module"));
        shoot(QStringLiteral("welcome-silent-module"));
        info->setProperty("txt", shown(QStringLiteral("UpdateOutcome"), QStringLiteral("通讯口打开异常!")));
        find("ui_pagewelcome")->setProperty(
            "port_error_cause", QStringLiteral("the server did not confirm the baud rate 115200 within 3 s"));
        check(QStringLiteral("welcome, port that did not open"));
        find("ui_pagewelcome")->setProperty("port_error_cause", QString());
        info->setProperty("txt", QString());
        port_list(picker);
        find("ui_pagewelcome")->setProperty("visible", false);
    }

    // The list of ports with what answered behind each: whole names, device
    // servers among them, and every kind of answer.
    void port_list(QObject *picker)
    {
        const QString rtu = QStringLiteral("/dev/ttyUSB0");
        const QString io = QStringLiteral("/dev/ttyUSB1");
        const QString long_name = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        const QString server = QStringLiteral("rfc2217://[fd00:1234:5678:9abc::17]:2001");
        const QString raw = QStringLiteral("tcp://127.0.0.1:2001");
        const QString sep = QStringLiteral(" · ");
        auto probe = [](const char *source) { return shown(QStringLiteral("PickerProbe"), QString::fromUtf8(source)); };
        QVariantMap answers;
        answers[rtu] = QStringLiteral("PX30-RTU-MT") + sep + probe("适配器") + sep +
                       QStringLiteral("V1.2.0\n0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5");
        answers[io] = QStringLiteral("PY30-8AI-U-16") + sep + probe("IO模块") + sep +
                      QStringLiteral("V10.20.30\n0A-00-00-00-00-00-00-00-00-00-00-02");
        answers[long_name] = probe("引导程序") + QStringLiteral("\n0A-00-00-00-00-00-00-00-00-00-00-03");
        answers[server] = probe("未询问（F5 询问全部）");
        answers[raw] = probe("被其他程序占用");
        picker->setProperty("namelist", QStringList({rtu, io, long_name, server, raw}));
        picker->setProperty("port_answers", answers);
        picker->setProperty("comname", server);
        check(QStringLiteral("welcome with a device server's address"));
        QMetaObject::invokeMethod(picker, "open_list");
        check(QStringLiteral("port list"));
        shoot(QStringLiteral("port-list"));
        QObject *list = picker->property("comlist").value<QObject *>();
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "close");
        for (const QString &text : {probe("无应答"), probe("无法打开"), probe("询问中…"), probe("未报告型号")}) {
            answers[raw] = text;
            picker->setProperty("port_answers", answers);
            QMetaObject::invokeMethod(picker, "open_list");
            check(QStringLiteral("port list with \"") + text + QLatin1Char('"'));
            QMetaObject::invokeMethod(list, "close");
        }
        picker->setProperty("comname", rtu);
    }

    void main_menu()
    {
        QObject *menu = find("ui_pagemainmenu");
        menu->setProperty("visible", true);
        // The longest form of this line: the label, a full model name and the boot loader remark.
        // The label and the remark are translated separately, as the model name between them is
        // the same in every language.
        find("ui_moduletype")
            ->setProperty("txt", shown(QStringLiteral("ModuleMenu"), QStringLiteral("型号：")) +
                                     QStringLiteral("PX30-8AI-I-16") +
                                     shown(QStringLiteral("ModuleMenu"), QStringLiteral("（引导程序）")));
        check(QStringLiteral("main menu"));
        shoot(QStringLiteral("main-menu"));
        QObject *question = find("ui_disconnect_question");
        QMetaObject::invokeMethod(question, "open");
        check(QStringLiteral("main menu, disconnect question"));
        shoot(QStringLiteral("main-menu-disconnect"));
        // The question must be closed again, or it would still be open over the pages that follow.
        QMetaObject::invokeMethod(question, "reject");
    }

    void update_page()
    {
        QObject *page = open_page(0);
        QVERIFY(page);
        const QStringList version{QStringLiteral("V2.31.07 2026-03-04"), QStringLiteral("KWQ"), QStringLiteral("x")};
        page->setProperty("appinfo", version);
        page->setProperty("bootinfo", version);
        page->setProperty("bin_name", QStringLiteral("PX30-RTU-MT_application_v2.31.07_rc2.bin"));
        page->setProperty("bin_model", QStringLiteral("PX30-RTU-MT"));
        check(QStringLiteral("update page"));
        shoot(QStringLiteral("update"));
        const QStringList texts = texts_of({"UpdateFlow", "UpdateOutcome", "UpdateJob", "FirmwareImage", "FirmwareSnapshot",
                                            "ModuleMenu", "ParameterFlow", "CalibrationFlow", "PageDevUpdate"})
                                  << QStringLiteral("success");
        each_text(QStringLiteral("update page"), texts, [page](const QString &t) {
            QMetaObject::invokeMethod(page, "set_update_info", Q_ARG(QVariant, t));
        });
        // A status that stays while an update runs, with the waiting notice
        // under it.
        QMetaObject::invokeMethod(page, "disable_select");
        page->setProperty("wait_step_ms", 10);
        QMetaObject::invokeMethod(
            page, "set_update_info",
            Q_ARG(QVariant, QCoreApplication::translate("UpdateJob", "模块正在校验并写入固件...") +
                                QCoreApplication::translate("UpdateJob", "（第%1次，共%2次）").arg(2).arg(3)));
        WAIT_VERIFY(page->property("waited_steps").toInt() >= 2, default_wait_ms);
        page->setProperty("wait_step_ms", 1000);
        page->setProperty("waited_steps", 12);
        check(QStringLiteral("update page, waiting for the module"));
        shoot(QStringLiteral("update-waiting"));
        // The close question over an update under way.
        QMetaObject::invokeMethod(page, "disable_select");
        QMetaObject::invokeMethod(page, "set_update_info", Q_ARG(QVariant, QCoreApplication::translate("UpdateFlow", "升级中：%1%").arg(67)));
        QObject *question = find("ui_closeconfirm");
        QVERIFY(question);
        QMetaObject::invokeMethod(question, "open");
        check(QStringLiteral("update page, close question"));
        shoot(QStringLiteral("update-close-question"));
        QMetaObject::invokeMethod(question, "reject");
        QMetaObject::invokeMethod(page, "enable_select");
        close_page(page);
    }

    void parameter_page()
    {
        QObject *page = open_page(1);
        QVERIFY(page);
        page->setProperty("module_model", QStringLiteral("PX30-RTU-MT"));
        page->setProperty("module_identity", QStringLiteral("00-11-22-33-44-55-66-77-88-99-AA-BB"));
        // Measured before `paramlist` is set, since the page can be seen without values as well.
        check(QStringLiteral("parameter page, empty fields"));
        // Long values for each field, in the order the page expects: full-length addresses, the
        // largest port number 65535, and times of four or five digits.
        page->setProperty("paramlist", QStringList{QStringLiteral("192.168.200.100"), QStringLiteral("65535"),
                                                   QStringLiteral("255.255.255.0"), QStringLiteral("1000"),
                                                   QStringLiteral("192.168.200.1"), QStringLiteral("2000"),
                                                   QStringLiteral("30000"), QStringLiteral("3000")});
        check(QStringLiteral("parameter page"));
        shoot(QStringLiteral("parameters"));
        // The status line is recognised by its properties, being an object with both `txtcol` and
        // `title`. The loop runs to the end, so the last such object is the one used.
        QObject *line = nullptr;
        for (QObject *o : page->findChildren<QObject *>()) {
            if (o->property("txtcol").isValid() && o->property("title").isValid())
                line = o;
        }
        QVERIFY(line);
        QStringList texts = texts_of({QStringLiteral("ParameterCommand"), QStringLiteral("PageParamConfig")});
        // The waiting texts run up to three dots.
        for (const char *waiting : {"恢复中", "保存中", "重启中"})
            texts << shown(QStringLiteral("PageParamConfig"), QString::fromUtf8(waiting)) + QStringLiteral("...");
        // Only these two results are taken from ParameterFlow; the rest of that context is tried
        // on the update page.
        texts << shown(QStringLiteral("ParameterFlow"), QStringLiteral("成功"))
              << shown(QStringLiteral("ParameterFlow"), QStringLiteral("配置失败,请重试!"));
        each_text(QStringLiteral("parameter page"), texts, [line](const QString &t) { line->setProperty("text", t); });
        QObject *question = page->findChild<QObject *>(QStringLiteral("ui_restore_question"));
        QVERIFY(question);
        // Opened only after the status texts are done, so that it does not cover the page while
        // they are measured, and rejected before the page is closed.
        QMetaObject::invokeMethod(question, "open");
        check(QStringLiteral("parameter page, factory restore question"));
        shoot(QStringLiteral("parameters-restore"));
        QMetaObject::invokeMethod(question, "reject");
        close_page(page);
    }

    void status_page()
    {
        QObject *page = open_page(2);
        QVERIFY(page);
        QStringList all_slots;
        // Builds "1 2 3 ... 32", the longest slot list: 9 one-digit and 23 two-digit numbers with
        // 31 spaces make 86 characters.
        for (int slot = 1; slot <= 32; ++slot)
            all_slots << QString::number(slot);
        // Both slot lists are full at once, together with the highest counts and port number, so
        // every row has its widest value in the same measurement.
        page->setProperty("statusinfo", QStringList{QStringLiteral("1234d 23:59:59"),
                                                    QStringLiteral("00-11-22-33-44-55"),
                                                    QStringLiteral("192.168.200.100"), QStringLiteral("32"),
                                                    QStringLiteral("32"), all_slots.join(QLatin1Char(' ')),
                                                    all_slots.join(QLatin1Char(' ')), QStringLiteral("65535")});
        check(QStringLiteral("status page"));
        shoot(QStringLiteral("status"));
        close_page(page);
    }

    void calibration_page()
    {
        QObject *page = open_page(3);
        QVERIFY(page);
        check(QStringLiteral("calibration page"));
        shoot(QStringLiteral("calibration"));
        // The three states of the page are measured in turn: idle, calibrating and finished. The
        // test calls end_calibration itself, so no device is needed to reach the last one.
        QMetaObject::invokeMethod(page, "calibration_work");
        check(QStringLiteral("calibration page, calibrating"));
        QMetaObject::invokeMethod(page, "end_calibration");
        check(QStringLiteral("calibration page, finished"));
        close_page(page);
    }

private Q_SLOTS:
    void initTestCase()
    {
        register_usr_items();
        PageRules::register_type();
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("OV"));
        // Read once for both languages: the map holds source texts, and each run translates them
        // when it shows them.
        m_sources = catalogue_sources();
        QVERIFY2(!m_sources.isEmpty(), "the catalogue is read from ORVANE_SOURCE_DIR");
    }

    void every_page_fits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Chinese") << QStringLiteral("zh");
        QTest::newRow("English") << QStringLiteral("en");
    }

    void every_page_fits()
    {
        QFETCH(QString, language);
        m_language = language;
        // One test object serves both rows, so the faults of the Chinese run must not count in the
        // English one.
        m_failures.clear();
        m_failed.clear();
        // Declared before the guard and the view, and therefore destroyed after them, so it is
        // still there while they use it.
        QTranslator translator;
        if (language == QLatin1String("en"))
            QVERIFY(translator.load(QStringLiteral(":/i18n/orvanetools_en.qm")));
        // An empty translator translates nothing: the Chinese source texts stay.
        const SettingGuard catalogue = SettingGuard::translator(translator);
        // Created after the translator is in place, so the texts of the main document are
        // evaluated in the language of this row from the start.
        QQuickView view;
        m_view = &view;
        view.setSource(QUrl(QStringLiteral("qrc:/main.qml")));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        // settle() waits for drawn frames, and a window that is not exposed may not draw any.
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // The order matters: the welcome page hides itself at its end, main_menu() then shows the
        // menu, and the four function pages are opened from that menu. A failed QVERIFY inside one
        // of these functions leaves only that function.
        welcome_page();
        main_menu();
        update_page();
        parameter_page();
        status_page();
        calibration_page();

        // The view is destroyed when this function returns, so the pointer is cleared first. All
        // faults are then printed one per line before the single check that decides the result.
        m_view = nullptr;
        for (const QString &failure : qAsConst(m_failures))
            qWarning().noquote() << failure;
        QVERIFY2(m_failures.isEmpty(), "texts do not fit (listed above)");
    }
};

QTEST_MAIN(TstTextFit)
#include "tst_text_fit.moc"
