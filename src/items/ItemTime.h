#pragma once

#include "items/ItemBase.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <functional>

// One line with the current time, date or weekday, refreshed every second.
// `type` picks what is shown (0 time, 1 date, anything else weekday) and
// `format` a row of that type's table of locale and pattern.
class ItemTime : public ItemBase
{
    Q_OBJECT
    Q_PROPERTY(QColor txtcolor READ txtcolor WRITE set_txtcolor NOTIFY textcolorChanged)
    Q_PROPERTY(QString fontsource READ fontsource WRITE set_fontsource NOTIFY fontsourceChanged)
    Q_PROPERTY(int type READ type WRITE set_type NOTIFY typeChanged)
    Q_PROPERTY(int format READ format WRITE set_format NOTIFY formatChanged)

public:
    explicit ItemTime(QQuickItem *parent = nullptr);

    QColor txtcolor() const { return m_txtcolor; }
    void set_txtcolor(const QColor &color);
    QString fontsource() const { return m_fontsource; }
    void set_fontsource(const QString &path);
    int type() const { return m_type; }
    void set_type(int type);
    int format() const { return m_format; }
    void set_format(int format);

    // Where the current time comes from; the system clock unless replaced.
    using Clock = std::function<QDateTime()>;
    void set_clock(Clock clock);

    // The text the next paint draws.
    QString display_text() const;
    // Pixel size `text` is drawn at in the item's current size.
    int text_pixel_size(const QString &text) const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textcolorChanged();
    void fontsourceChanged();
    void typeChanged();
    void formatChanged();

private:
    void select_pattern();
    void restart_refresh();
    QFont font_of_size(int pixel_size) const;

    QColor m_txtcolor;
    QString m_fontsource;
    int m_type = 0;
    int m_format = 0;
    QString m_font_family = default_font_family();
    QTimer m_refresh_timer;
    QLocale m_locale{QStringLiteral("en_US")};
    QString m_pattern = QStringLiteral("hh:mm AP");
    Clock m_clock = [] { return QDateTime::currentDateTime(); };
};
