#include "items/ItemText.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {
// Largest font size tried when the text has to shrink.
constexpr int largest_fitting_size = 399;
// A shrunk text may leave at most this many pixels of the width free, unless
// the next size would no longer fit.
constexpr int fitting_slack = 20;
}  // namespace

ItemText::ItemText(QQuickItem *parent)
    : ItemBase(parent)
{
}

void ItemText::set_txt(const QString &text)
{
    if (text == m_txt)
        return;
    m_txt = text;
    Q_EMIT textChanged();
    update();
}

void ItemText::set_txtcolor(const QColor &colour)
{
    if (colour == m_txtcolor)
        return;
    m_txtcolor = colour;
    Q_EMIT textcolorChanged();
    update();
}

void ItemText::set_fontsource(const QString &path)
{
    if (!apply_font_source(path, m_fontsource, m_font_family))
        return;
    Q_EMIT fontsourceChanged();
    update();
}

int ItemText::text_width(const QFont &font) const
{
    return QFontMetrics(font).boundingRect(m_txt).width();
}

QFont ItemText::fitted_font() const
{
    QFont font(m_font_family);
    font.setPixelSize(std::max(1, int(height())));
    if (int(text_width(font) - width()) <= 0)
        return font;
    for (int size = 1; size <= largest_fitting_size; ++size) {
        font.setPixelSize(size);
        if (int(width() - text_width(font)) > fitting_slack)
            continue;
        // A long text grows by more than the slack from one size to the
        // next and may jump past the item's edge, where the picture the
        // item paints into cuts it off: the size below still fits.
        if (size > 1 && int(text_width(font) - width()) > 0)
            font.setPixelSize(size - 1);
        break;
    }
    return font;
}

void ItemText::paint(QPainter *painter)
{
    if (int(height()) > 0 && !m_txt.isEmpty()) {
        painter->save();
        painter->setPen(m_txtcolor);
        painter->setFont(fitted_font());
        painter->drawText(QRectF(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, m_txt);
        painter->restore();
    }
    paint_edit_frame(painter);
}
