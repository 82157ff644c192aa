#pragma once

#include "items/ItemBase.h"

#include <QColor>
#include <QPixmap>

// A square picture at the left end and one line of text filling the rest.
class ItemNameplate : public ItemBase
{
    Q_OBJECT
    Q_PROPERTY(QColor txtcolor READ txtcolor WRITE set_txtcolor NOTIFY textcolorChanged)
    Q_PROPERTY(QString fontsource READ fontsource WRITE set_fontsource NOTIFY fontsourceChanged)
    Q_PROPERTY(QString imgsrc READ imgsrc WRITE set_imgsrc NOTIFY imageChanged)
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY textChanged)

public:
    explicit ItemNameplate(QQuickItem *parent = nullptr);

    QColor txtcolor() const { return m_txtcolor; }
    void set_txtcolor(const QColor &color);
    QString fontsource() const { return m_fontsource; }
    void set_fontsource(const QString &path);
    QString imgsrc() const { return m_imgsrc; }
    void set_imgsrc(const QString &path);
    QString text() const { return m_text; }
    void set_text(const QString &text);

    // Pixel size the text is drawn at in the item's current size.
    int text_pixel_size() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void imageChanged();
    void textcolorChanged();
    void fontsourceChanged();
    void textChanged();

private:
    QFont font_of_size(int pixel_size) const;

    QString m_text;
    QColor m_txtcolor;
    QString m_fontsource;
    QString m_imgsrc;
    QPixmap m_picture;
    QString m_font_family = default_font_family();
};
