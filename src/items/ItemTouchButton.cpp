/*
 * Turns touches into button_click signals and shows one of two pictures according to m_lit. A
 * press reports and lights up at once; a release reports 20 ms later and goes dark either at once
 * or when the afterglow timer fires. Both ways of going dark pass through go_dark_unless_held(),
 * which leaves the button lit while `buttonlight` is set. In modify mode the presses go to
 * ItemBase and no click is reported.
 */
#include "items/ItemTouchButton.h"

#include <QMouseEvent>
#include <QPainter>

ItemTouchButton::ItemTouchButton(QQuickItem *parent)
    : ItemBase(parent)
{
    connect(&m_afterglow_timer, &QTimer::timeout, this, &ItemTouchButton::on_tick_timeout);
}

// Pictures are scaled to the item once, when their path is set. An item
// without a size yet keeps the picture's own size; it is stretched anyway.
QPixmap ItemTouchButton::load_picture(const QString &path) const
{
    const QSize target{int(width()), int(height())};
    return load_fitted_image(path, target.isEmpty() ? QSize() : target);
}

void ItemTouchButton::set_press_src(const QString &path)
{
    if (path == m_press_src)
        return;
    m_press_src = path;
    m_press_picture = load_picture(path);
    Q_EMIT presssourceChanged();
    update();
}

void ItemTouchButton::set_release_src(const QString &path)
{
    if (path == m_release_src)
        return;
    m_release_src = path;
    m_release_picture = load_picture(path);
    Q_EMIT releasesourceChanged();
    update();
}

void ItemTouchButton::set_enabledelay(bool on)
{
    if (on == m_enabledelay)
        return;
    m_enabledelay = on;
    Q_EMIT enabledelayChanged();
}

void ItemTouchButton::set_buttonid(int id)
{
    if (id == m_buttonid)
        return;
    m_buttonid = id;
    Q_EMIT buttonidChanged();
}

void ItemTouchButton::set_buttonlight(bool on)
{
    if (on == m_buttonlight)
        return;
    m_buttonlight = on;
    m_lit = on;
    Q_EMIT buttonlightChanged();
    update();
}

void ItemTouchButton::mousePressEvent(QMouseEvent *event)
{
    if (modify()) {
        ItemBase::mousePressEvent(event);
        return;
    }
    // Without acceptance Qt Quick would not deliver the matching release to this item.
    event->accept();
    Q_EMIT click_beep();
    Q_EMIT button_click(m_buttonid, true);
    // A press during the afterglow must cancel it, or the old timer would darken the button under
    // the finger.
    m_afterglow_timer.stop();
    if (!m_lit) {
        m_lit = true;
        update();
    }
}

void ItemTouchButton::mouseReleaseEvent(QMouseEvent *)
{
    if (modify())
        return;
    // Each release gets its own shot, so a quick second press does not cancel the report of the
    // first. Having `this` as context drops the call if the item is destroyed before.
    QTimer::singleShot(release_delay_ms, this, &ItemTouchButton::on_release_delay_emit);
    if (m_enabledelay) {
        m_afterglow_timer.stop();
        m_afterglow_timer.start(afterglow_ms);
    } else {
        go_dark_unless_held();
    }
}

void ItemTouchButton::on_tick_timeout()
{
    // The timer repeats by default; stopping it here makes it fire once per release.
    m_afterglow_timer.stop();
    go_dark_unless_held();
}

void ItemTouchButton::on_release_delay_emit()
{
    Q_EMIT button_click(m_buttonid, false);
}

void ItemTouchButton::go_dark_unless_held()
{
    if (m_buttonlight)
        return;
    m_lit = false;
    update();
}

void ItemTouchButton::paint(QPainter *painter)
{
    const QPixmap &picture = m_lit ? m_press_picture : m_release_picture;
    if (picture.isNull())
        return;
    painter->drawPixmap(QRect(0, 0, int(width()), int(height())), picture);
    paint_edit_frame(painter);
}
