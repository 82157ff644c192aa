#pragma once

#include "items/ItemBase.h"

#include <QPixmap>
#include <QTimer>

// The travel direction of a lift: an up or a down picture, still, blinking
// (500 ms on, 500 ms off) or scrolling in the direction of travel.
class ItemArrow : public ItemBase
{
    Q_OBJECT
    Q_PROPERTY(QString upsrc READ upsrc WRITE set_upsrc NOTIFY upimgChanged)
    Q_PROPERTY(QString dnsrc READ dnsrc WRITE set_dnsrc NOTIFY dnimgChanged)
    Q_PROPERTY(int dir READ dir WRITE set_dir NOTIFY dirChanged)
    Q_PROPERTY(int sta READ sta WRITE set_sta NOTIFY statusChanged)
    Q_PROPERTY(int speed READ speed WRITE set_speed NOTIFY speedChanged)
    Q_PROPERTY(int space READ space WRITE set_space NOTIFY spaceChanged)

public:
    // Display states written to `sta`; any other value hides the picture.
    enum State : quint8 { Still = 1, Blinking = 2, Scrolling = 3 };
    static constexpr int blink_interval_ms = 500;
    static constexpr int default_speed_ms = 30;
    static constexpr int default_space = 30;
    static constexpr int scroll_step = 4;

    explicit ItemArrow(QQuickItem *parent = nullptr);

    QString upsrc() const { return m_upsrc; }
    void set_upsrc(const QString &path);
    QString dnsrc() const { return m_dnsrc; }
    void set_dnsrc(const QString &path);
    int dir() const { return m_dir; }
    void set_dir(int dir);
    int sta() const { return m_sta; }
    void set_sta(int sta);
    int speed() const { return m_speed; }
    void set_speed(int speed);
    int space() const { return m_space; }
    void set_space(int space);

    // Interval the animation timer runs at, 0 while it is stopped.
    int animation_interval() const;

    void paint(QPainter *painter) override;

public Q_SLOTS:
    void on_timeout_handle();

Q_SIGNALS:
    void upimgChanged();
    void dnimgChanged();
    void dirChanged();
    void statusChanged();
    void speedChanged();
    void spaceChanged();

private:
    QPixmap load_picture(const QString &path) const;
    void restart_animation(int interval_ms);
    void paint_scrolling(QPainter *painter, const QPixmap &picture);

    QString m_upsrc;
    QString m_dnsrc;
    quint8 m_dir = 0;
    quint8 m_sta = 0;
    int m_space = default_space;
    int m_speed = default_speed_ms;
    QPixmap m_up_picture;
    QPixmap m_down_picture;
    bool m_blink_phase = false;
    QTimer m_animation_timer;
    int m_scroll_offset = 0;
};
