#include "items/ItemFloor.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {
// A text too wide for the item is tried at 1, 11, 21, ... below the height.
constexpr int fit_first_size = 1;
constexpr int fit_step = 10;
// The first size whose text is at most this much narrower than the item wins.
constexpr int fit_free_pixels = 10;
// In image mode at most this many characters are shown.
constexpr int max_image_characters = 3;
}  // namespace

ItemFloor::ItemFloor(QQuickItem *parent)
    : ItemBase(parent)
{
}

void ItemFloor::set_floor(const QVariant &floor)
{
    if (floor == m_floor)
        return;
    m_floor = floor;
    Q_EMIT floorChanged();
    update();
}

void ItemFloor::set_txtcolor(const QColor &color)
{
    if (color == m_txtcolor)
        return;
    m_txtcolor = color;
    Q_EMIT textcolorChanged();
    update();
}

void ItemFloor::set_fontsource(const QString &path)
{
    if (!apply_font_source(path, m_fontsource, m_font_family))
        return;
    Q_EMIT fontsourceChanged();
    update();
}

// Shown from the next repaint on, normally the next floor change.
void ItemFloor::set_imgsource(const QString &folder)
{
    if (folder == m_imgsource)
        return;
    m_imgsource = folder;
    Q_EMIT imgsourceChanged();
}

void ItemFloor::set_mode(bool images)
{
    if (images == m_mode)
        return;
    m_mode = images;
    Q_EMIT modeChanged();
}

QFont ItemFloor::font_of_size(int pixel_size) const
{
    QFont font(m_font_family);
    font.setPixelSize(std::max(1, pixel_size));
    return font;
}

int ItemFloor::text_pixel_size(const QString &text) const
{
    const auto overflow = [&](int size) {
        return int(QFontMetrics(font_of_size(size)).boundingRect(text).width() - width());
    };
    const int full_size = int(height());
    if (overflow(full_size) <= 0)
        return full_size;
    int size = full_size;
    for (int tried = fit_first_size; tried < height(); tried += fit_step) {
        size = tried;
        if (overflow(size) >= -fit_free_pixels)
            break;
    }
    return size;
}

void ItemFloor::paint(QPainter *painter)
{
    const QString text = m_floor.toString();
    if (!isVisible() || text.isEmpty())
        return;
    if (m_mode)
        paint_images(painter, text);
    else
        paint_text(painter, text);
    paint_edit_frame(painter);
}

void ItemFloor::paint_text(QPainter *painter, const QString &text) const
{
    painter->save();
    painter->setFont(font_of_size(text_pixel_size(text)));
    painter->setPen(m_txtcolor.isValid() ? m_txtcolor : QColor(Qt::black));
    painter->drawText(QRectF(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter->restore();
}

QImage ItemFloor::character_image(QChar c) const
{
    return QImage(m_imgsource + QLatin1Char('/') + c + QStringLiteral(".png"));
}

// One picture sits centred at its own size; two or three share the width
// in equal slot_count, each stretched over its slot.
void ItemFloor::paint_images(QPainter *painter, const QString &text) const
{
    if (text.size() == 1) {
        const QImage image = character_image(text.at(0));
        painter->drawImage(QPoint(int((width() - image.width()) * 0.5), int((height() - image.height()) * 0.5)),
                           image);
        return;
    }
    const int slot_count = std::min(int(text.size()), max_image_characters);
    for (int i = 0; i < slot_count; ++i) {
        const QImage image = character_image(text.at(i));
        if (image.isNull())
            continue;
        const QRect slot = slot_count == 2
            ? QRect(int(width() * 0.5) * i, 0, int(width() * 0.5), int(height()))
            : QRect(int(width() / 3 * i), 0, int(width() / 3), int(height()));
        painter->drawImage(slot, image);
    }
}
