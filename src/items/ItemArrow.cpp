#include "items/ItemArrow.h"

#include <QPainter>

ItemArrow::ItemArrow(QQuickItem *parent)
    : ItemBase(parent)
{
    connect(&m_animation_timer, &QTimer::timeout, this, &ItemArrow::on_timeout_handle);
}

// Pictures are scaled to the item once, when their path is set. An item
// without a size yet keeps the picture's own size; it is stretched anyway.
QPixmap ItemArrow::load_picture(const QString &path) const
{
    const QSize target{int(width()), int(height())};
    return load_fitted_image(path, target.isEmpty() ? QSize() : target);
}

void ItemArrow::set_upsrc(const QString &path)
{
    if (path == m_upsrc)
        return;
    m_upsrc = path;
    m_up_picture = load_picture(path);
    Q_EMIT upimgChanged();
    if (!m_up_picture.isNull())
        update();
}

void ItemArrow::set_dnsrc(const QString &path)
{
    if (path == m_dnsrc)
        return;
    m_dnsrc = path;
    m_down_picture = load_picture(path);
    Q_EMIT dnimgChanged();
    if (!m_down_picture.isNull())
        update();
}

// `dir` and `sta` keep 8 bits; a write is compared before it is cut down.
void ItemArrow::set_dir(int dir)
{
    if (dir == m_dir)
        return;
    m_dir = quint8(dir);
    Q_EMIT dirChanged();
    update();
}

void ItemArrow::set_sta(int sta)
{
    if (sta == m_sta)
        return;
    m_sta = quint8(sta);
    switch (m_sta) {
    case Blinking:
        m_blink_phase = true;
        restart_animation(blink_interval_ms);
        break;
    case Scrolling:
        m_scroll_offset = 0;
        restart_animation(m_speed);
        break;
    default:
        m_animation_timer.stop();
    }
    Q_EMIT statusChanged();
    update();
}

// 0 (and a negative interval, which a timer cannot run at) means the default.
void ItemArrow::set_speed(int speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed > 0 ? speed : default_speed_ms;
    Q_EMIT speedChanged();
    if (m_sta > Still)
        restart_animation(m_speed);
}

void ItemArrow::set_space(int space)
{
    if (space == m_space)
        return;
    m_space = space == 0 ? default_space : space;
    Q_EMIT spaceChanged();
}

int ItemArrow::animation_interval() const
{
    return m_animation_timer.isActive() ? m_animation_timer.interval() : 0;
}

void ItemArrow::restart_animation(int interval_ms)
{
    m_animation_timer.stop();
    m_animation_timer.start(interval_ms);
}

void ItemArrow::on_timeout_handle()
{
    update();
}

void ItemArrow::paint(QPainter *painter)
{
    if (m_up_picture.isNull() || m_down_picture.isNull())
        return;
    const QPixmap &picture = m_dir != 0 ? m_up_picture : m_down_picture;
    const QRect whole(0, 0, int(width()), int(height()));
    switch (m_sta) {
    case Still:
        painter->drawPixmap(whole, picture);
        break;
    case Blinking:
        if (m_blink_phase)
            painter->drawPixmap(whole, picture);
        m_blink_phase = !m_blink_phase;
        break;
    case Scrolling:
        paint_scrolling(painter, picture);
        break;
    default:
        break;
    }
    paint_edit_frame(painter);
}

// Two copies `space` apart move by one step per paint; the cycle starts over
// once the first copy has moved a whole height plus the gap.
void ItemArrow::paint_scrolling(QPainter *painter, const QPixmap &picture)
{
    const int w = int(width());
    const int h = int(height());
    if (m_dir != 0) {
        painter->drawPixmap(QRect(0, -m_scroll_offset, w, h), picture);
        painter->drawPixmap(QRect(0, int(height() - m_scroll_offset + m_space), w, h), picture);
    } else {
        painter->drawPixmap(QRect(0, m_scroll_offset, w, h), picture);
        painter->drawPixmap(QRect(0, int(-(height() - m_scroll_offset + m_space)), w, h), picture);
    }
    m_scroll_offset += scroll_step;
    if (m_scroll_offset >= height() + m_space)
        m_scroll_offset = 0;
}
