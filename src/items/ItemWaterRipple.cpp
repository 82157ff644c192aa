/*
 * Animates a vessel that fills with water while a number counts up, and hides itself when the
 * count has passed its maximum. set_run() shows the item and starts the timer; on_timer_refresh()
 * raises m_value every few ticks and requests a repaint on each one. paint() moves the wave phase
 * on, builds two wave outlines from m_value, and fills them clipped to the inner shape of the
 * vessel. A run ends by set_run(false) or by itself, and both ways emit runChanged and then
 * runend.
 */
#include "items/ItemWaterRipple.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace {
constexpr double phase_step = 0.6;
constexpr int front_wave_alpha = 100;
constexpr int back_wave_alpha = 180;
}  // namespace

ItemWaterRipple::ItemWaterRipple(QQuickItem *parent)
    : ItemBase(parent)
{
    // Stays hidden until a run starts.
    setVisible(false);
    connect(&m_refresh_timer, &QTimer::timeout, this, &ItemWaterRipple::on_timer_refresh);
}

// runChanged follows the stored value, so a binding on `run` reads the new
// one. Every start begins at the normal rate: a rate hurried for an earlier
// run must not end this one early.
void ItemWaterRipple::set_run(bool on)
{
    if (on == m_run)
        return;
    m_run = on;
    Q_EMIT runChanged();
    if (on) {
        m_ticks_per_step = default_ticks_per_step;
        m_refresh_timer.start(tick_interval_ms);
    } else {
        Q_EMIT runend();
        m_refresh_timer.stop();
    }
    m_value = 0;
    setVisible(on);
    update();
}

void ItemWaterRipple::on_timer_refresh()
{
    ++m_tick_counter;
    // The comparison is strict, so a step takes one tick more than m_ticks_per_step: with 2, the
    // value rises on every third tick.
    if (m_tick_counter > m_ticks_per_step) {
        ++m_value;
        m_tick_counter = 0;
    }
    // Being past the maximum ends the run, not reaching it, so the full vessel stays in view for
    // one whole step. The value left here is reset by the next set_run(true).
    if (m_value > m_maximum) {
        m_refresh_timer.stop();
        setVisible(false);
        m_run = false;
        Q_EMIT runChanged();
        Q_EMIT runend();
    }
    update();
}

void ItemWaterRipple::advance_phase(int width)
{
    const double next = m_phase + phase_step;
    // The half is an integer: at width 5 it is 2, so the phase runs 0.6, 1.2, 1.8 and then returns
    // to 0.
    m_phase = next > width / 2 ? 0.0 : next;
}

void ItemWaterRipple::build_wave_paths(int width, int height, QPainterPath &front, QPainterPath &back) const
{
    // A zero width has no wave to draw; treat it as one pixel so the
    // frequency stays finite.
    const double omega = m_wave_factor * M_PI / std::max(width, 1);
    const double amplitude = height * m_amplitude_factor;
    // y grows downwards, so a higher value gives a smaller level: with a range of 0 to 100 and a
    // height of 200, value 25 lies at 150. The two limits must differ, as their difference is the
    // divisor.
    const double level = height * (1.0 - double(m_value - m_minimum) / double(m_maximum - m_minimum));
    // Shifts the second wave by half the item's width. With a wave factor of 2 and an even width
    // that is pi, so the crests of one meet the troughs of the other.
    const double back_offset = (width / 2) * omega;
    front.moveTo(0, height);
    back.moveTo(0, height);
    for (int x = 0; x <= width; ++x) {
        const double theta = x * omega + m_phase;
        double front_y = level + amplitude * std::sin(theta);
        double back_y = level + amplitude * std::sin(theta + back_offset);
        // At both ends the surface is flat; otherwise the crests would show water in an empty
        // vessel and the troughs gaps in a full one.
        if (m_value == m_minimum) {
            front_y = back_y = height;
        } else if (m_value == m_maximum) {
            front_y = back_y = 0;
        }
        front.lineTo(x, front_y);
        back.lineTo(x, back_y);
    }
    // Leads the outline down to the bottom right corner, so that the area below the wave is
    // filled.
    front.lineTo(width, height);
    back.lineTo(width, height);
}

// Fills the outer and inner shapes and returns the inner shape, which clips
// the water.
QPainterPath ItemWaterRipple::paint_vessel(QPainter *painter, int width, int height) const
{
    const int m = m_margin;
    QPainterPath clip;
    switch (m_shape) {
    case Rectangle:
        clip.addRect(m, m, width - 2 * m, height - 2 * m);
        painter->setBrush(m_outer_color);
        painter->drawRect(0, 0, width, height);
        painter->setBrush(m_inner_color);
        painter->drawRect(m, m, width - 2 * m, height - 2 * m);
        break;
    case Circle: {
        const int d = std::min(width, height);
        painter->setBrush(m_outer_color);
        painter->drawEllipse((width - d) / 2, (height - d) / 2, d, d);
        const int d2 = d - 2 * m;
        const int x2 = (width - d2) / 2;
        clip.addEllipse(x2, m, d2, d2);
        painter->setBrush(m_inner_color);
        painter->drawEllipse(x2, m, d2, d2);
        break;
    }
    // Shapes other than the two above are drawn as an ellipse that follows the item's proportions.
    default:
        clip.addEllipse(m, m, width - 2 * m, height - 2 * m);
        painter->setBrush(m_outer_color);
        painter->drawEllipse(0, 0, width, height);
        painter->setBrush(m_inner_color);
        painter->drawEllipse(m, m, width - 2 * m, height - 2 * m);
        break;
    }
    return clip;
}

// The font follows the item's width, 120 pixels giving size 20. The parameter hides the method of
// the same name, hence this->width().
void ItemWaterRipple::paint_percentage(QPainter *painter, int width, int height)
{
    // A pixel size below 1 is invalid for QFont; tiny items keep size 1.
    m_font.setPixelSize(std::max(1, int(this->width() / 6)));
    painter->setFont(m_font);
    painter->setPen(m_text_color);
    painter->drawText(QRect(0, 0, width, height), Qt::AlignHCenter | Qt::AlignVCenter,
                      QStringLiteral("%0%").arg(m_value));
}

void ItemWaterRipple::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int h = int(height());
    const int w = int(width());

    // The phase moves with every paint, so a repaint from another cause also shifts the waves.
    advance_phase(w);
    QPainterPath front;
    QPainterPath back;
    build_wave_paths(w, h, front, back);

    // Must come before paint_vessel(), whose shapes would otherwise get outlines.
    painter->setPen(Qt::NoPen);
    const QPainterPath clip = paint_vessel(painter, w, h);

    painter->save();
    QColor front_color = m_water_color;
    front_color.setAlpha(front_wave_alpha);
    // Filled first, so the less transparent back wave lies over it.
    painter->fillPath(clip.intersected(front), front_color);
    QColor back_color = m_water_color;
    back_color.setAlpha(back_wave_alpha);
    painter->fillPath(clip.intersected(back), back_color);
    painter->restore();

    paint_percentage(painter, w, h);
    paint_edit_frame(painter);
}
