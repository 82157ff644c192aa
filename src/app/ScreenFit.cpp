/*
 * Shrinks the root item and sizes the view to match when the screen's available area is too small
 * for it. The content size is read once at construction, so the document must be loaded by then;
 * without a root item the size stays empty and fit() does nothing. A screen change or a new
 * available area leads back to fit().
 */
#include "app/ScreenFit.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include <algorithm>
#include <cmath>

ScreenFit::ScreenFit(QQuickView &view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    if (QQuickItem *root = m_view.rootObject())
        m_content_size = root->size();
    connect(&m_view, &QWindow::screenChanged, this, &ScreenFit::follow_screen);
    follow_screen(m_view.screen());
}

qreal ScreenFit::scale_for(const QSizeF &content, const QSizeF &available)
{
    if (content.isEmpty() || available.isEmpty())
        return 1.0;
    // The 1.0 rules out enlarging: 1000x600 content in an 800x600 area gives min(1, 0.8, 1) = 0.8.
    return std::min({1.0, available.width() / content.width(), available.height() / content.height()});
}

QRect ScreenFit::placement(const QSize &size, const QRect &available)
{
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    // QRect's right() is left + width - 1, hence the + 1. The outer max wins for a window larger
    // than the area, keeping its left edge inside.
    placed.moveLeft(std::max(available.left(), std::min(placed.left(), available.right() - size.width() + 1)));
    placed.moveTop(std::max(available.top(), std::min(placed.top(), available.bottom() - size.height() + 1)));
    return placed;
}

void ScreenFit::follow_screen(QScreen *screen)
{
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (m_screen)
        connect(m_screen, &QScreen::availableGeometryChanged, this, &ScreenFit::fit);
    fit();
}

void ScreenFit::fit()
{
    QQuickItem *root = m_view.rootObject();
    if (!root || !m_screen || m_content_size.isEmpty())
        return;
    const QRect available = m_screen->availableGeometry();
    const qreal scale = scale_for(m_content_size, available.size());
    // An unchanged scale also leaves the window's position alone.
    if (qFuzzyCompare(root->scale(), scale))
        return;
    // The root keeps its size, so the pages lay out as always; only the
    // picture changes size. The view follows the root's size, not its
    // scale, so it is sized here.
    root->setTransformOrigin(QQuickItem::TopLeft);
    root->setScale(scale);
    // Rounding down keeps a fractional size from exceeding the area.
    const QSize size(int(std::floor(m_content_size.width() * scale)), int(std::floor(m_content_size.height() * scale)));
    m_view.setGeometry(placement(size, available));
    qDebug() << "window scaled by" << scale << "to fit the screen's" << available.size();
}
