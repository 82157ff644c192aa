/*
 * Shows a list of labels as touch buttons on a half circle or in a grid and reports touches by
 * button id. One index ties together a button's label, its id, its rectangle and its bit in the
 * lit, held and released sets. A touch is matched against rectangles computed afresh from the
 * current size and pictures, then lights the button and emits button_click. A periodic timer later
 * darkens released buttons, unless set_button_state holds them lit. That timer is started by
 * set_txtlist, so a label list has to be set before the afterglow can end.
 */
#include "items/ItemFloorButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {
// Without a release picture a button is this big, and the grid pitch is
// the button width plus the gap.
constexpr int default_button_side = 100;
constexpr int grid_gap = 10;
constexpr double pi = 3.141592654;
// A button released on itself goes dark once more ticks than this passed.
constexpr int release_afterglow_ticks = 2;

// Buttons live in 64-bit sets; an index outside them never touches a bit.
bool valid_index(int index)
{
    return index >= 0 && index < ItemFloorButton::max_buttons;
}

quint64 bit(int index)
{
    // The 1 is widened before the shift, since shifting a plain int would be undefined for the
    // higher indexes. The index itself must already be in range.
    return quint64(1) << index;
}
}  // namespace

ItemFloorButton::ItemFloorButton(QQuickItem *parent)
    : ItemBase(parent)
{
    // Gives button i the id i + 1, so ids are usable before set_idlist is called.
    reset_ids();
    connect(&m_release_timer, &QTimer::timeout, this, &ItemFloorButton::on_click_release_timeout);
}

void ItemFloorButton::reset_ids()
{
    for (int i = 0; i < max_buttons; ++i)
        m_ids[std::size_t(i)] = quint8(i + 1);
}

void ItemFloorButton::set_layoutradius(double radius)
{
    if (radius == m_layoutradius)
        return;
    m_layoutradius = radius;
    Q_EMIT layoutradiusChanged();
    update();
}

void ItemFloorButton::set_bg_src(const QString &path)
{
    if (path == m_bg_src)
        return;
    m_bg_src = path;
    // Scaled to the item once; an item without a size yet keeps the
    // picture's own size, it is stretched over the item anyway.
    const QSize target{int(width()), int(height())};
    m_bg_picture = path.isEmpty() ? QPixmap() : load_fitted_image(path, target.isEmpty() ? QSize() : target);
    Q_EMIT backgroundimgChanged();
    update();
}

void ItemFloorButton::set_press_src(const QString &path)
{
    if (path == m_press_src)
        return;
    m_press_src = path;
    // Read at its own size. This picture does not affect the layout, which button_size() takes
    // from the release picture.
    m_press_picture = load_fitted_image(path, QSize());
    Q_EMIT presssourceChanged();
    update();
}

void ItemFloorButton::set_release_src(const QString &path)
{
    if (path == m_release_src)
        return;
    m_release_src = path;
    // The size of this picture sets the grid pitch and the touch rectangles in both layouts, so a
    // new one moves buttons as well as redrawing them.
    m_release_picture = load_fitted_image(path, QSize());
    Q_EMIT releasesourceChanged();
    update();
}

void ItemFloorButton::set_fontsize(int size)
{
    if (size == m_fontsize)
        return;
    m_fontsize = size;
    Q_EMIT fontsizeChanged();
    update();
}

void ItemFloorButton::set_fontsource(const QString &path)
{
    if (!apply_font_source(path, m_fontsource, m_font_family))
        return;
    Q_EMIT fontsourceChanged();
    update();
}

void ItemFloorButton::set_presscolor(const QColor &color)
{
    if (color == m_presscolor)
        return;
    m_presscolor = color;
    Q_EMIT presscolorChanged();
    update();
}

void ItemFloorButton::set_releasecolor(const QColor &color)
{
    if (color == m_releasecolor)
        return;
    m_releasecolor = color;
    Q_EMIT releasecolorChanged();
    update();
}

// A new list darkens every button and starts the release timer.
void ItemFloorButton::set_txtlist(const QVariant &labels)
{
    const QStringList list = labels.toStringList();
    // Setting an equal list again changes nothing: lit buttons stay lit and the timer keeps its
    // phase.
    if (list == m_txtlist)
        return;
    m_txtlist = list;
    m_lit = 0;
    m_held = 0;
    m_released = 0;
    m_touch_ticks.fill(0);
    m_release_timer.stop();
    m_release_timer.start(release_tick_ms);
    Q_EMIT txtlistChanged();
    update();
}

// Entry j becomes the id of button j (decimal, cut to 8 bits, 0 if not a
// number); buttons past the list keep theirs. An empty list restores 1..64.
void ItemFloorButton::set_idlist(const QVariant &ids)
{
    const QStringList list = ids.toStringList();
    if (list.isEmpty()) {
        reset_ids();
        return;
    }
    const int count = std::min(int(list.size()), max_buttons);
    // "300" is stored as 300 - 256 = 44, and "x" as 0. No repaint is needed, as ids are reported
    // but not drawn.
    for (int j = 0; j < count; ++j)
        m_ids[std::size_t(j)] = quint8(list.at(j).toUInt(nullptr, 10));
}

void ItemFloorButton::set_layoutmode(int mode)
{
    if (mode == m_layoutmode)
        return;
    m_layoutmode = mode;
    Q_EMIT layoutmodeChanged();
    update();
}

// Holding sets the lit bit together with the held bit, and the held bit keeps the timer from
// darkening the button. Letting go clears both at once, without the afterglow a touch gets. No
// button_click is emitted, and an index out of range is ignored.
void ItemFloorButton::set_button_state(int index, bool held)
{
    if (!valid_index(index))
        return;
    if (held) {
        m_lit |= bit(index);
        m_held |= bit(index);
    } else {
        m_lit &= ~bit(index);
        m_held &= ~bit(index);
    }
    update();
}

// Does no range check, so callers must pass an index below max_buttons; the paint and touch loops
// get theirs from button_count().
bool ItemFloorButton::is_lit(int index) const
{
    return (m_lit & bit(index)) != 0;
}

int ItemFloorButton::button_count() const
{
    // Labels past max_buttons stay in the list but get no button, which keeps every loop over the
    // buttons within the 64-bit sets.
    return std::min(int(m_txtlist.size()), max_buttons);
}

QSize ItemFloorButton::button_size() const
{
    return m_release_picture.isNull() ? QSize(default_button_side, default_button_side) : m_release_picture.size();
}

// Button centres on the upper half of a circle around the middle of the item's bottom edge, from
// left to right. As y grows downwards, angles from 180 to 360 degrees lie above that edge.
QVector<QPoint> ItemFloorButton::circle_positions() const
{
    const int n = button_count();
    QVector<QPoint> positions;
    if (n == 0)
        return positions;
    const double cx = int(width() * 0.5);
    const double cy = int(height());
    const double step = 180.0 / n;
    for (int i = 0; i < n; ++i) {
        // Each button sits in the middle of its share of the half circle. Four buttons have a step
        // of 45 and stand at 202.5, 247.5, 292.5 and 337.5 degrees; a single one stands at 270,
        // straight above the centre.
        const double angle = (step * (i + 1) + 180.0 - step / 2) * pi / 180.0;
        positions.append(QPoint(int(cx + m_layoutradius * std::cos(angle)),
                                int(cy + m_layoutradius * std::sin(angle))));
    }
    return positions;
}

// Touch areas for the half circle, centred on the points where paint_circle draws. They keep the
// release picture's size even while the press picture is shown.
QVector<QRect> ItemFloorButton::circle_rects() const
{
    const QSize size = button_size();
    QVector<QRect> rects;
    for (const QPoint &centre : circle_positions())
        rects.append(QRect(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                           size.height()));
    return rects;
}

// Rows are filled left to right, top to bottom; a short last row is centred.
QVector<QRect> ItemFloorButton::grid_rects() const
{
    const int n = button_count();
    QVector<QRect> rects;
    if (n == 0)
        return rects;
    const int pitch = m_release_picture.isNull() ? default_button_side + grid_gap
                                                 : m_release_picture.width() + grid_gap;
    int columns = n;
    int rows = 1;
    // Ten buttons without a picture need 10 * 110 = 1100 pixels for one row. At a width of 600
    // they get 600 / 110 = 5 columns and 2 rows.
    if (width() <= double(n) * pitch) {
        // An item narrower than one pitch still gets a column.
        columns = std::max(1, int(width() / pitch));
        // Division rounded up, so a partly filled row counts: 7 buttons in 3 columns need 3 rows.
        rows = (n + columns - 1) / columns;
    }
    const int cell_width = int(width() / columns);
    const int cell_height = int(height() / rows);
    QSize size = button_size();
    int x_offset = (cell_width - size.width()) / 2;
    int y_offset = (cell_height - size.height()) / 2;
    // A button too big for its cell in either direction becomes a centred square with the cell's
    // shorter side, whatever the picture's proportions. In a cell of 80 by 60, a 100 by 100 button
    // shrinks to 60 by 60 with an x offset of 10 and a y offset of 0.
    if (size.width() > cell_width || size.height() > cell_height) {
        const int side = std::min(cell_width, cell_height);
        size = QSize(side, side);
        x_offset = cell_width > cell_height ? (cell_width - cell_height) / 2 : 0;
        y_offset = cell_width > cell_height ? 0 : (cell_height - cell_width) / 2;
    }
    const int last_row = (n - 1) / columns;
    const int in_last_row = n - last_row * columns;
    // Half the width of the unused cells. With 7 buttons in 3 columns of 100 pixels the last row
    // holds one, so it shifts by 2 * 100 / 2 = 100. A full last row shifts by 0.
    const int last_row_shift = (columns - in_last_row) * cell_width / 2;
    for (int i = 0; i < n; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        const int shift = row == last_row ? last_row_shift : 0;
        rects.append(QRect(x_offset + shift + column * cell_width, y_offset + row * cell_height, size.width(),
                           size.height()));
    }
    return rects;
}

// Rectangle i belongs to label i and id i in either layout; touch() relies on this order.
QVector<QRect> ItemFloorButton::button_rects() const
{
    return is_grid() ? grid_rects() : circle_rects();
}

QFont ItemFloorButton::label_font() const
{
    QFont font(m_font_family);
    // QFont accepts only pixel sizes above zero, so a zero or negative fontsize is raised to 1
    // here and not in the setter.
    font.setPixelSize(std::max(1, m_fontsize));
    return font;
}

void ItemFloorButton::paint(QPainter *painter)
{
    // Drawn first so that the buttons lie on top, and stretched to the current size, as the
    // picture is not reloaded when the item is resized.
    if (!m_bg_picture.isNull())
        painter->drawPixmap(QRect(0, 0, int(width()), int(height())), m_bg_picture);
    if (is_grid())
        paint_grid(painter);
    else
        paint_circle(painter);
    paint_edit_frame(painter);
}

void ItemFloorButton::paint_circle(QPainter *painter) const
{
    const QVector<QPoint> positions = circle_positions();
    for (int i = 0; i < positions.size(); ++i) {
        const bool lit = is_lit(i);
        const QPixmap &picture = lit ? m_press_picture : m_release_picture;
        const QPoint centre = positions.at(i);
        painter->save();
        painter->setFont(label_font());
        painter->setPen(lit ? m_presscolor : m_releasecolor);
        // Without a picture the label is centred in a default-sized box around the button's
        // centre; with one, the box takes the size of the picture actually shown.
        QRect label(centre.x() - default_button_side / 2, centre.y() - default_button_side / 2, default_button_side,
                    default_button_side);
        if (!picture.isNull()) {
            label = QRect(QPoint(centre.x() - picture.width() / 2, centre.y() - picture.height() / 2),
                          picture.size());
            painter->drawPixmap(label.topLeft(), picture);
        }
        painter->drawText(label, Qt::AlignHCenter | Qt::AlignVCenter, m_txtlist.at(i));
        painter->restore();
    }
}

void ItemFloorButton::paint_grid(QPainter *painter) const
{
    // The same rectangles that touch() tests. Both pictures are stretched into them, so a press
    // picture of another size does not change the button's extent.
    const QVector<QRect> rects = grid_rects();
    painter->save();
    painter->setFont(label_font());
    for (int i = 0; i < rects.size(); ++i) {
        const bool lit = is_lit(i);
        const QPixmap &picture = lit ? m_press_picture : m_release_picture;
        painter->setPen(lit ? m_presscolor : m_releasecolor);
        if (!picture.isNull())
            painter->drawPixmap(rects.at(i), picture);
        painter->drawText(rects.at(i), Qt::AlignHCenter | Qt::AlignVCenter, m_txtlist.at(i));
    }
    painter->restore();
}

void ItemFloorButton::mousePressEvent(QMouseEvent *event)
{
    if (modify()) {
        ItemBase::mousePressEvent(event);
        return;
    }
    event->accept();
    // Emitted for a press anywhere on the item, even between buttons, and before the button_click
    // it may lead to.
    Q_EMIT click_beep();
    touch(event->localPos().toPoint(), true);
}

void ItemFloorButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (modify())
        return;
    touch(event->localPos().toPoint(), false);
}

// A hit button reports its id and lights up. On the half circle, buttons
// may overlap, so a hit on a button already lit goes on to the next one.
void ItemFloorButton::touch(const QPoint &point, bool pressed)
{
    const QVector<QRect> rects = button_rects();
    for (int i = 0; i < rects.size(); ++i) {
        if (!rects.at(i).contains(point))
            continue;
        // A release counts for the button under the pointer at that moment, not for the one
        // pressed. A button left by sliding off gets no released bit, so the timer does not darken
        // it.
        if (pressed)
            m_released &= ~bit(i);
        else
            m_released |= bit(i);
        m_touch_ticks[std::size_t(i)] = m_tick_counter;
        // Emitted before the lit test below, so a directly connected slot that calls
        // set_button_state can change whether the search stops here.
        Q_EMIT button_click(m_ids[std::size_t(i)], pressed);
        // Applies to releases too: one that lands on a dark button lights it, and the timer
        // darkens it again later.
        if (!is_lit(i)) {
            m_lit |= bit(i);
            update();
            return;
        }
        if (is_grid())
            return;
    }
}

void ItemFloorButton::on_click_release_timeout()
{
    ++m_tick_counter;
    bool darkened = false;
    for (int i = 0; i < max_buttons; ++i) {
        // The cast keeps the age right when the count wraps at 256: touched at tick 254 and now at
        // tick 1 gives -253, which becomes 3.
        const quint8 age = quint8(m_tick_counter - m_touch_ticks[std::size_t(i)]);
        const quint64 b = bit(i);
        // The age must exceed 2, so a button goes dark on the third tick after its release. The
        // released bit stays set; the lit test keeps later ticks from asking for another repaint.
        if (age > release_afterglow_ticks && (m_released & b) && !(m_held & b) && (m_lit & b)) {
            m_lit &= ~b;
            darkened = true;
        }
    }
    if (darkened)
        update();
}
