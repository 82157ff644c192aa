/*
 * Declares a button with two pictures, whose m_lit flag tells which one is painted. Mouse events,
 * the afterglow timer and the `buttonlight` property all change that flag, while clicks leave
 * through button_click with the button's id and true for a press or false for a release.
 */
#pragma once

#include "items/ItemBase.h"

#include <QPixmap>
#include <QTimer>

// A single picture button: lit while pressed, optionally for 3 s after the
// release (`enabledelay`), and for as long as `buttonlight` holds it.
class ItemTouchButton : public ItemBase
{
    Q_OBJECT
    Q_PROPERTY(QString pressSrc READ press_src WRITE set_press_src NOTIFY presssourceChanged)
    Q_PROPERTY(QString releaseSrc READ release_src WRITE set_release_src NOTIFY releasesourceChanged)
    Q_PROPERTY(bool enabledelay READ enabledelay WRITE set_enabledelay NOTIFY enabledelayChanged)
    Q_PROPERTY(int buttonid READ buttonid WRITE set_buttonid NOTIFY buttonidChanged)
    Q_PROPERTY(bool buttonlight READ buttonlight WRITE set_buttonlight NOTIFY buttonlightChanged)

public:
    static constexpr int afterglow_ms = 3000;
    // The release is reported this long after the finger lifts, whether or not there is an
    // afterglow.
    static constexpr int release_delay_ms = 20;

    explicit ItemTouchButton(QQuickItem *parent = nullptr);

    QString press_src() const { return m_press_src; }
    void set_press_src(const QString &path);
    QString release_src() const { return m_release_src; }
    void set_release_src(const QString &path);
    bool enabledelay() const { return m_enabledelay; }
    void set_enabledelay(bool on);
    int buttonid() const { return m_buttonid; }
    void set_buttonid(int id);
    bool buttonlight() const { return m_buttonlight; }
    void set_buttonlight(bool on);

    bool lit() const { return m_lit; }
    bool afterglow_running() const { return m_afterglow_timer.isActive(); }

    void paint(QPainter *painter) override;

public Q_SLOTS:
    void on_tick_timeout();
    // Sends the id held at the time of the call, so an id changed within the delay goes out with
    // the release.
    void on_release_delay_emit();

Q_SIGNALS:
    void presssourceChanged();
    void releasesourceChanged();
    void enabledelayChanged();
    void buttonidChanged();
    void buttonlightChanged();
    void button_click(int id, bool sta);
    void click_beep();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap load_picture(const QString &path) const;
    void go_dark_unless_held();

    QString m_press_src;
    QString m_release_src;
    bool m_enabledelay = false;
    // Reported with clicks until `buttonid` is set.
    int m_buttonid = 255;
    // What the application asks for, while m_lit is what shows. m_lit is true whenever this is; it
    // can also be true alone, during a press or the afterglow.
    bool m_buttonlight = false;
    QPixmap m_press_picture;
    QPixmap m_release_picture;
    bool m_lit = false;
    QTimer m_afterglow_timer;
};
