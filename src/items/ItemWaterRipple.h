#pragma once

#include "items/ItemBase.h"

#include <QColor>
#include <QFont>
#include <QTimer>

class QPainterPath;

// Waiting indicator: a round vessel that fills with two animated waves while
// a percentage in its centre counts up. Writing `run` = true shows it and
// starts the fill; false hides and stops it. Left alone, the fill ends by
// itself when the value passes its maximum (runend, item hidden).
class ItemWaterRipple : public ItemBase
{
    Q_OBJECT
    Q_PROPERTY(bool run READ run WRITE set_run NOTIFY runChanged)

public:
    // Period of the refresh timer while running.
    static constexpr int tick_interval_ms = 50;
    static constexpr int default_ticks_per_step = 10;

    explicit ItemWaterRipple(QQuickItem *parent = nullptr);

    bool run() const { return m_run; }
    void set_run(bool on);

    // Ticks between two value steps (the value steps when the tick counter
    // exceeds this). 0 makes the value step at every tick; every start of a
    // run puts back the default.
    int ticks_per_step() const { return m_ticks_per_step; }
    void set_ticks_per_step(int ticks) { m_ticks_per_step = ticks; }

    int value() const { return m_value; }
    int tick_counter() const { return m_tick_counter; }
    double phase() const { return m_phase; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void runChanged();
    void runend();

public Q_SLOTS:
    void on_timer_refresh();

private:
    enum Shape { Rectangle = 0, Circle = 1, Ellipse = 2 };

    void advance_phase(int width);
    void build_wave_paths(int width, int height, QPainterPath &front, QPainterPath &back) const;
    QPainterPath paint_vessel(QPainter *painter, int width, int height) const;
    void paint_percentage(QPainter *painter, int width, int height);

    int m_shape = Circle;
    QColor m_water_color = QColor(QStringLiteral("#0071BC"));
    QColor m_text_color = QColor(Qt::black);
    QColor m_outer_color = QColor(Qt::white);
    QColor m_inner_color = QColor(QStringLiteral("#e0e0e0"));
    QFont m_font = QFont(ItemBase::default_font_family());
    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_wave_factor = 2;
    double m_amplitude_factor = 0.08;
    double m_phase = 50.0;
    int m_margin = 0;
    QTimer m_refresh_timer;
    bool m_run = false;
    int m_tick_counter = 0;
    int m_ticks_per_step = default_ticks_per_step;
};
