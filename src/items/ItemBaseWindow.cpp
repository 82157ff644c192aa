/*
 * Paints a rounded window body with two round buttons and turns mouse input on it into close and
 * minimise signals or into moves of the enclosing window. A press classifies its own position with
 * zone_at, records the grab point and the screen limits, and then emits a signal or leaves the
 * drag armed. Later moves read the window's position through its properties and shift it by the
 * pointer's distance from the grab point. A press must therefore come before a move can act, which
 * m_dragging ensures.
 */
#include "items/ItemBaseWindow.h"

#include <QFont>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {
const QColor body_colour(QStringLiteral("#eeeeee"));
const QColor button_colour(QStringLiteral("#ED5B2B"));
constexpr int button_size = 18;
constexpr int button_top = 5;
constexpr int close_button_right_gap = 25;
constexpr int minimise_button_right_gap = 52;
constexpr int close_glyph_pixel_size = 9;
constexpr int minimise_glyph_pixel_size = 4;

// The upper limit is applied last, so it wins when it is negative: for an item 20 pixels wider
// than the screen, clamped(50, -20) gives -20.
int clamped(int value, int limit)
{
    return std::min(std::max(value, 0), limit);
}
}  // namespace

ItemBaseWindow::ItemBaseWindow(QQuickItem *parent)
    : ItemBase(parent)
{
    setAcceptHoverEvents(true);
}

ItemBaseWindow::ButtonZone ItemBaseWindow::zone_at(int x, int y, qreal width)
{
    // For a width of 500, t is 470: x from 471 on is the close zone, 451 to 464 the minimise zone,
    // and 465 to 470 belongs to neither.
    const int t = int(width - 30);
    if (y >= button_size)
        return NoButton;
    if (x > t)
        return CloseButton;
    if (x >= t - 19 && x < t - 5)
        return MinimiseButton;
    return NoButton;
}

void ItemBaseWindow::hoverMoveEvent(QHoverEvent *event)
{
    m_button_zone = zone_at(qRound(event->posF().x()), qRound(event->posF().y()), width());
}

void ItemBaseWindow::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_dragging = 1;
    m_press_x = qRound(event->localPos().x());
    m_press_y = qRound(event->localPos().y());
    // The press itself decides: a zone left over from the last hover (the
    // pointer may have left and re-entered, or hover may be off) must not
    // close the window on a press elsewhere.
    m_button_zone = zone_at(m_press_x, m_press_y, width());
    take_screen_limits();
    if (m_button_zone == CloseButton) {
        Q_EMIT close_win();
    } else if (m_button_zone == MinimiseButton) {
        // Cleared before the signal goes out, so a slot sees no pending button and moves that
        // follow this press do not drag the window.
        m_button_zone = NoButton;
        m_dragging = 0;
        Q_EMIT show_min();
    }
}

void ItemBaseWindow::take_screen_limits()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    const QRect geometry = screens.first()->geometry();
    // QRect::right() is left plus width minus 1, hence the + 1. A 1920 pixel wide screen and an
    // 800 pixel wide item give a limit of 1120.
    m_screen_limit_x = int((geometry.right() - geometry.left() + 1) - width());
    m_screen_limit_y = int((geometry.bottom() - geometry.top() + 1) - height());
}

// Moves the window that shows this item: for the root item of a view the
// object two levels up is the view itself.
void ItemBaseWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    QObject *item_parent = QObject::parent();
    QObject *window = item_parent ? item_parent->parent() : nullptr;
    if (!window)
        return;
    const int wx = window->property("x").toInt();
    const int wy = window->property("y").toInt();
    // Local coordinates move along with the window, so the difference from the grab point is just
    // the step still to make: window at 100, grabbed at 40, pointer now at 55 gives 115.
    const int new_x = clamped(wx + qRound(event->localPos().x()) - m_press_x, m_screen_limit_x);
    const int new_y = clamped(wy + qRound(event->localPos().y()) - m_press_y, m_screen_limit_y);
    window->setProperty("x", double(new_x));
    window->setProperty("y", double(new_y));
}

void ItemBaseWindow::mouseReleaseEvent(QMouseEvent *)
{
}

void ItemBaseWindow::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(body_colour);
    painter->setPen(Qt::transparent);
    painter->drawRoundedRect(QRectF(0, 0, int(width()), int(height())), m_corner_radius, m_corner_radius);
    painter->setBrush(button_colour);
    paint_button(painter, QRectF(width() - close_button_right_gap, button_top, button_size, button_size),
                 close_glyph_pixel_size, QStringLiteral("X"));
    paint_button(painter, QRectF(width() - minimise_button_right_gap, button_top, button_size, button_size),
                 minimise_glyph_pixel_size, QStringLiteral("\u2014\u2014"));
}

void ItemBaseWindow::paint_button(QPainter *painter, const QRectF &area, int pixel_size, const QString &label) const
{
    // The pen is reset for each button because the label below leaves it black, which would
    // outline the next one. The fill is the brush set by paint().
    painter->setPen(Qt::transparent);
    painter->drawRoundedRect(area, button_size / 2, button_size / 2);
    QFont font;
    font.setPixelSize(pixel_size);
    font.setWeight(QFont::Bold);
    painter->setPen(Qt::black);
    painter->setFont(font);
    painter->drawText(area, Qt::AlignHCenter | Qt::AlignVCenter, label);
}
