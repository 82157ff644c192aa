/*
 * Declares a panel item that draws its buttons itself and keeps their state by index, with no
 * child item per button. That state lies in three 64-bit masks and two arrays of max_buttons
 * entries. Mouse events and set_button_state() bring changes in, button_click and click_beep
 * report touches to the application, and a timer with an 8-bit tick counter serves the delayed
 * going dark. Geometry and painting come in two sets of helpers, one for the half circle and one
 * for the grid.
 */
#pragma once

#include "items/ItemBase.h"

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVector>

#include <array>

// A lift operating panel of up to 64 labelled buttons on an upper half
// circle (`layoutmode` 0) or in a centred grid. A touched button lights up
// and goes dark by itself two to three seconds after a release on it,
// unless the application holds it lit with set_button_state().
class ItemFloorButton : public ItemBase
{
    Q_OBJECT
    Q_PROPERTY(double layoutradius READ layoutradius WRITE set_layoutradius NOTIFY layoutradiusChanged)
    Q_PROPERTY(QString bgSrc READ bg_src WRITE set_bg_src NOTIFY backgroundimgChanged)
    Q_PROPERTY(QString pressSrc READ press_src WRITE set_press_src NOTIFY presssourceChanged)
    Q_PROPERTY(QString releaseSrc READ release_src WRITE set_release_src NOTIFY releasesourceChanged)
    Q_PROPERTY(int fontsize READ fontsize WRITE set_fontsize NOTIFY fontsizeChanged)
    Q_PROPERTY(QString fontsource READ fontsource WRITE set_fontsource NOTIFY fontsourceChanged)
    Q_PROPERTY(QColor presscolor READ presscolor WRITE set_presscolor NOTIFY presscolorChanged)
    Q_PROPERTY(QColor releasecolor READ releasecolor WRITE set_releasecolor NOTIFY releasecolorChanged)
    Q_PROPERTY(QVariant txtlist READ txtlist WRITE set_txtlist NOTIFY txtlistChanged)
    Q_PROPERTY(QVariant idlist READ idlist WRITE set_idlist)
    Q_PROPERTY(int layoutmode READ layoutmode WRITE set_layoutmode NOTIFY layoutmodeChanged)

public:
    // Tied to the width of the quint64 masks below, which give each button one bit. The arrays
    // grow with this constant, the masks do not.
    static constexpr int max_buttons = 64;
    // A release falls somewhere between two ticks, so a delay counted in whole ticks varies by up
    // to one of them; hence the two to three seconds.
    static constexpr int release_tick_ms = 1000;

    explicit ItemFloorButton(QQuickItem *parent = nullptr);

    double layoutradius() const { return m_layoutradius; }
    void set_layoutradius(double radius);
    QString bg_src() const { return m_bg_src; }
    void set_bg_src(const QString &path);
    QString press_src() const { return m_press_src; }
    void set_press_src(const QString &path);
    QString release_src() const { return m_release_src; }
    void set_release_src(const QString &path);
    int fontsize() const { return m_fontsize; }
    void set_fontsize(int size);
    QString fontsource() const { return m_fontsource; }
    void set_fontsource(const QString &path);
    QColor presscolor() const { return m_presscolor; }
    void set_presscolor(const QColor &color);
    QColor releasecolor() const { return m_releasecolor; }
    void set_releasecolor(const QColor &color);
    // Wraps a copy of the list in a QVariant, so changing the value read does not alter the panel.
    QVariant txtlist() const { return m_txtlist; }
    void set_txtlist(const QVariant &labels);
    // Write-only in effect: reading gives an invalid value.
    QVariant idlist() const { return QVariant(); }
    void set_idlist(const QVariant &ids);
    int layoutmode() const { return m_layoutmode; }
    void set_layoutmode(int mode);

    // Holds the button at `index` (0 for the first label) lit, or frees it.
    Q_INVOKABLE virtual void set_button_state(int index, bool held);

    int button_count() const;
    // Touch rectangle of every button, in item coordinates.
    QVector<QRect> button_rects() const;
    // Centre of every button of the half circle.
    QVector<QPoint> circle_positions() const;

    void paint(QPainter *painter) override;

public Q_SLOTS:
    void on_click_release_timeout();

Q_SIGNALS:
    void layoutradiusChanged();
    void backgroundimgChanged();
    void presssourceChanged();
    void releasesourceChanged();
    void fontsizeChanged();
    void fontsourceChanged();
    void presscolorChanged();
    void releasecolorChanged();
    void txtlistChanged();
    void layoutmodeChanged();
    void button_click(int id, bool sta);
    void click_beep();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Any value other than 0 means the grid, negative ones included.
    bool is_grid() const { return m_layoutmode != 0; }
    bool is_lit(int index) const;
    QSize button_size() const;
    // No member caches the rectangles, so a resize or a new layout leaves no stale geometry to
    // clear.
    QVector<QRect> grid_rects() const;
    QVector<QRect> circle_rects() const;
    QFont label_font() const;
    void paint_circle(QPainter *painter) const;
    void paint_grid(QPainter *painter) const;
    void touch(const QPoint &point, bool pressed);
    void reset_ids();

    double m_layoutradius = 0.0;
    QString m_bg_src;
    QString m_press_src;
    QString m_release_src;
    QString m_fontsource;
    int m_fontsize = 32;
    // Starts equal to m_releasecolor, so the two colours differ only once one of them is set.
    QColor m_presscolor{QStringLiteral("white")};
    QColor m_releasecolor{QStringLiteral("white")};
    QStringList m_txtlist;
    int m_layoutmode = 0;
    // Testing or setting a bit needs a 64-bit one, as in quint64(1) << index; a plain int is too
    // narrow from index 32 on.
    quint64 m_lit = 0;
    quint64 m_held = 0;
    quint64 m_released = 0;
    std::array<quint8, max_buttons> m_touch_ticks{};
    // One byte per id, so 0 to 255 can be kept; 256 would be stored as 0.
    std::array<quint8, max_buttons> m_ids{};
    // Wraps from 255 to 0. The ticks between two readings stay right across the wrap if the
    // difference is cut back to quint8: from 254 to 1 gives -253, which becomes 3.
    quint8 m_tick_counter = 0;
    QPixmap m_press_picture;
    QPixmap m_release_picture;
    QPixmap m_bg_picture;
    QString m_font_family = default_font_family();
    QTimer m_release_timer;
};
