#include "items/ItemLogo.h"

#include <QPainter>

ItemLogo::ItemLogo(QQuickItem *parent)
    : ItemBase(parent)
{
}

// The picture is read once per path, scaled to the item's size at that
// moment; before the item has a size it keeps its own size.
void ItemLogo::set_src(const QString &path)
{
    if (path == m_src)
        return;
    m_src = path;
    const QSize target{int(width()), int(height())};
    m_picture = load_fitted_image(path, target.isEmpty() ? QSize() : target);
    Q_EMIT backgroundimgChanged();
    update();
}

void ItemLogo::paint(QPainter *painter)
{
    if (!isVisible() || m_src.isEmpty() || m_picture.isNull())
        return;
    painter->drawPixmap(QRect(0, 0, int(width()), int(height())), m_picture);
}
