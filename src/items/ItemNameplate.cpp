#include "items/ItemNameplate.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {
// A text leaving less than this much of its room free is fitted again,
// trying 1, 2, ... 399 pixels until one leaves at most this much free.
constexpr int fit_free_pixels = 10;
constexpr int fit_last_size = 399;
}  // namespace

ItemNameplate::ItemNameplate(QQuickItem *parent)
    : ItemBase(parent)
{
}

void ItemNameplate::set_txtcolor(const QColor &color)
{
    if (color == m_txtcolor)
        return;
    m_txtcolor = color;
    Q_EMIT textcolorChanged();
    update();
}

void ItemNameplate::set_fontsource(const QString &path)
{
    if (!apply_font_source(path, m_fontsource, m_font_family))
        return;
    Q_EMIT fontsourceChanged();
    update();
}

// The picture is scaled into the square of the item's height once, when its
// path is set; before the item has a size it keeps its own size.
void ItemNameplate::set_imgsrc(const QString &path)
{
    if (path == m_imgsrc)
        return;
    m_imgsrc = path;
    const QSize square{int(height()), int(height())};
    m_picture = load_fitted_image(path, square.isEmpty() ? QSize() : square);
    Q_EMIT imageChanged();
    update();
}

void ItemNameplate::set_text(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    update();
}

QFont ItemNameplate::font_of_size(int pixel_size) const
{
    QFont font(m_font_family);
    font.setPixelSize(std::max(1, pixel_size));
    return font;
}

int ItemNameplate::text_pixel_size() const
{
    const int room = int(width() - m_picture.width());
    const auto free_pixels = [&](int size) {
        return room - QFontMetrics(font_of_size(size)).boundingRect(m_text).width();
    };
    const int full_size = int(height());
    if (free_pixels(full_size) >= fit_free_pixels)
        return full_size;
    for (int size = 1; size <= fit_last_size; ++size) {
        if (free_pixels(size) <= fit_free_pixels)
            return size;
    }
    return fit_last_size;
}

void ItemNameplate::paint(QPainter *painter)
{
    if (!m_picture.isNull()) {
        const int side = int(height());
        painter->drawPixmap(QRect(0, 0, side, side), m_picture);
        painter->save();
        painter->setFont(font_of_size(text_pixel_size()));
        painter->setPen(m_txtcolor.isValid() ? m_txtcolor : QColor(Qt::black));
        painter->drawText(QRect(side, 0, int(width() - height()), side), Qt::AlignHCenter | Qt::AlignVCenter,
                          m_text);
        painter->restore();
    }
    paint_edit_frame(painter);
}
