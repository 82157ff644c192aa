#pragma once

#include "items/ItemBase.h"

// Root item of the frameless main window: paints the window body with rounded
// corners and a close and a minimise button, reports presses on the buttons
// and lets the user drag the window within the first screen. Also remembers
// the firmware file last chosen, across update pages.
class ItemBaseWindow : public ItemBase
{
    Q_OBJECT
    Q_PROPERTY(QString app_bin_path MEMBER m_app_bin_path)
    Q_PROPERTY(QString app_bin_name MEMBER m_app_bin_name)

public:
    explicit ItemBaseWindow(QQuickItem *parent = nullptr);

    enum ButtonZone : quint8 { NoButton = 0, CloseButton = 1, MinimiseButton = 2 };
    quint8 button_zone() const { return m_button_zone; }
    // Which button, if any, lies under (x, y) for an item `width` wide.
    static ButtonZone zone_at(int x, int y, qreal width);

Q_SIGNALS:
    void close_win();
    void show_min();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void paint(QPainter *painter) override;

private:
    void take_screen_limits();
    void paint_button(QPainter *painter, const QRectF &area, int pixel_size, const QString &label) const;

    int m_corner_radius = 10;
    int m_screen_limit_x = 0;
    int m_screen_limit_y = 0;
    int m_press_x = 0;
    int m_press_y = 0;
    quint8 m_button_zone = NoButton;
    quint8 m_dragging = 0;
    QString m_app_bin_path;
    QString m_app_bin_name;
};
