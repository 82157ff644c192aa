/*
 * Calls an item's event handlers and paint code directly, so a test needs neither a window nor an
 * event loop. Driven subclasses the item under test, builds each event on the stack and hands it
 * to the matching handler before returning. The two counters then measure an image such as the one
 * rendered() makes.
 */
#pragma once

#include <QHoverEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QSGNode>

// Feeds synthetic input straight into an item's handlers (positions in item
// coordinates) and renders items into images, without a window.
template <typename Item>
class Driven : public Item
{
public:
    using Item::Item;

    void hover(QPointF at)
    {
        QHoverEvent event(QEvent::HoverMove, at, at);
        this->hoverMoveEvent(&event);
    }
    bool press(QPointF at)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // A mouse event is created accepted, so the flag is cleared first; press() then returns
        // true only when the handler accepts the event.
        event.ignore();
        this->mousePressEvent(&event);
        return event.isAccepted();
    }
    void move(QPointF to)
    {
        QMouseEvent event(QEvent::MouseMove, to, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        this->mouseMoveEvent(&event);
    }
    void key(int code)
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        this->keyPressEvent(&event);
    }
    // The item's scene graph nodes, made afresh; the caller deletes them.
    QSGNode *paint_nodes() { return this->updatePaintNode(nullptr, nullptr); }
    QImage rendered()
    {
        QImage image(int(this->width()), int(this->height()), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        this->paint(&painter);
        painter.end();
        return image;
    }
};

// Compares alpha as well as the colour channels, so opaque red has to be passed as qRgb(255, 0,
// 0).
inline int count_pixels(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

inline int count_visible_pixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
    return n;
}
