#pragma once

#include "items/ItemBase.h"

#include <QColor>
#include <QFont>

// One-line text label whose font follows the item's height and shrinks when
// the text is too wide for the item: to the smallest size that leaves at most
// 20 pixels of the width free, or the size below it where that one would
// reach past the item's edge.
class ItemText : public ItemBase
{
    Q_OBJECT
    Q_PROPERTY(QString txt READ txt WRITE set_txt NOTIFY textChanged)
    Q_PROPERTY(QColor txtcolor READ txtcolor WRITE set_txtcolor NOTIFY textcolorChanged)
    Q_PROPERTY(QString fontsource READ fontsource WRITE set_fontsource NOTIFY fontsourceChanged)

public:
    explicit ItemText(QQuickItem *parent = nullptr);

    QString txt() const { return m_txt; }
    void set_txt(const QString &text);
    QColor txtcolor() const { return m_txtcolor; }
    void set_txtcolor(const QColor &colour);
    QString fontsource() const { return m_fontsource; }
    void set_fontsource(const QString &path);

    QString font_family() const { return m_font_family; }
    // The font the text is drawn with at the item's current size.
    QFont fitted_font() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();
    void textcolorChanged();
    void fontsourceChanged();

private:
    int text_width(const QFont &font) const;

    QString m_txt;
    QColor m_txtcolor;
    QString m_fontsource;
    QString m_font_family = default_font_family();
};
