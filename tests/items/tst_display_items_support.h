#pragma once

// Small fixtures shared by the display item tests: painting an item into an
// image and writing sample pictures into a temporary folder.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QString>
#include <QTemporaryDir>

namespace display_items_test {

// Paints `item` at its current size onto a transparent image.
inline QImage paint_item(QQuickPaintedItem &item)
{
    QImage image(int(item.width()), int(item.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    return image;
}

inline bool is_blank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

inline bool has_colour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour.rgba())
                return true;
    return false;
}

// Bounding box of every pixel that is not transparent.
inline QRect ink_box(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

// A folder of sample pictures that disappears with the fixture.
class PictureFolder
{
public:
    QString path() const { return m_dir.path(); }

    QString solid(const QString &name, const QSize &size, const QColor &colour)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        return save(name, image);
    }

    QString save(const QString &name, const QImage &image)
    {
        const QString file = m_dir.filePath(name);
        image.save(file, "PNG");
        return file;
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace display_items_test
