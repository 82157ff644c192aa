#pragma once

#include "items/ItemBase.h"

#include <QColor>
#include <QVariant>

// The floor designation of a lift position display: text in a font, or in
// image mode one picture per character, read from `imgsource`/<char>.png.
class ItemFloor : public ItemBase
{
    Q_OBJECT
    Q_PROPERTY(QVariant floor READ floor WRITE set_floor NOTIFY floorChanged)
    Q_PROPERTY(QColor txtcolor READ txtcolor WRITE set_txtcolor NOTIFY textcolorChanged)
    Q_PROPERTY(QString fontsource READ fontsource WRITE set_fontsource NOTIFY fontsourceChanged)
    Q_PROPERTY(QString imgsource READ imgsource WRITE set_imgsource NOTIFY imgsourceChanged)
    Q_PROPERTY(bool mode READ mode WRITE set_mode NOTIFY modeChanged)

public:
    explicit ItemFloor(QQuickItem *parent = nullptr);

    QVariant floor() const { return m_floor; }
    void set_floor(const QVariant &floor);
    QColor txtcolor() const { return m_txtcolor; }
    void set_txtcolor(const QColor &color);
    QString fontsource() const { return m_fontsource; }
    void set_fontsource(const QString &path);
    QString imgsource() const { return m_imgsource; }
    void set_imgsource(const QString &folder);
    bool mode() const { return m_mode; }
    void set_mode(bool images);

    // Pixel size `text` is drawn at in text mode at the item's current size.
    int text_pixel_size(const QString &text) const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void floorChanged();
    void textcolorChanged();
    void fontsourceChanged();
    void imgsourceChanged();
    void modeChanged();

private:
    void paint_text(QPainter *painter, const QString &text) const;
    void paint_images(QPainter *painter, const QString &text) const;
    QImage character_image(QChar c) const;
    QFont font_of_size(int pixel_size) const;

    bool m_mode = false;
    QString m_imgsource;
    QVariant m_floor;
    QColor m_txtcolor;
    QString m_fontsource;
    QString m_font_family = default_font_family();
};
