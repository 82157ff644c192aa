#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>

class QQuickItem;
class QQuickView;
class QScreen;

// Keeps the fixed-size window whole on a screen whose available area is
// smaller than the window (a small screen, or a large scale factor): the
// content is scaled down to fit and the window placed inside that area.
// On a screen with room enough nothing changes.
class ScreenFit : public QObject
{
    Q_OBJECT

public:
    explicit ScreenFit(QQuickView &view, QObject *parent = nullptr);

    // The scale at which `content` fits into `available`: 1 when it fits
    // as it is, never more.
    static qreal scale_for(const QSizeF &content, const QSizeF &available);
    // Where a window of `size` goes in `available`: centred, kept inside.
    static QRect placement(const QSize &size, const QRect &available);

    // Fits the view to its current screen; called again when the screen
    // or its available area changes.
    void fit();

private:
    void follow_screen(QScreen *screen);

    QQuickView &m_view;
    QPointer<QScreen> m_screen;
    QSizeF m_content_size;  // the root item's own size, unscaled
};
