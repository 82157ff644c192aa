#pragma once

#include <QImage>
#include <QPixmap>
#include <QQuickPaintedItem>
#include <QSize>
#include <QString>

// Common base of the painted items of QtQuick.Usr. In edit mode (`modify`) an
// item shows a red frame, follows the mouse or the arrow keys, can be resized
// from its right and bottom edges and deleted with the Delete key.
class ItemBase : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(bool modify READ modify WRITE set_modify NOTIFY modifyChanged)

public:
    explicit ItemBase(QQuickItem *parent = nullptr);

    bool modify() const { return m_modify; }
    void set_modify(bool on);

    // What an edit-mode drag does.
    enum ResizeMode : quint8 { Move = 0, ResizeWidth = 1, ResizeHeight = 2, ResizeBoth = 3 };
    quint8 resize_mode() const { return m_resize_mode; }

    // Font-file rule of every `fontsource` property: when `path` differs from
    // `stored_path` it is stored and registered with the font database; a font
    // that loads replaces `family`, one that does not leaves it. Returns
    // whether the path changed (the caller then emits and repaints).
    static bool apply_font_source(const QString &path, QString &stored_path, QString &family);

    // Fitted image load: "no image" (a null pixmap) for an empty or missing
    // path; otherwise the picture read with its orientation applied and scaled
    // into `target` keeping its aspect ratio. An empty `target` reads the
    // picture at its own size. An unreadable file gives a null pixmap.
    static QPixmap load_fitted_image(const QString &path, const QSize &target);

    // Family used wherever no font file is given.
    static QString default_font_family();

    // A run of whole rows of a picture that are all one colour, fully opaque
    // or fully clear.
    struct SolidRows
    {
        int first = 0;
        int count = 0;
        QRgb colour = 0;
    };
    // The longest such run in `picture` (32-bit premultiplied); a run of no
    // rows when there is none.
    static SolidRows longest_solid_rows(const QImage &picture);

Q_SIGNALS:
    void modifyChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void paint(QPainter *painter) override;
    QSGNode *updatePaintNode(QSGNode *old_node, UpdatePaintNodeData *data) override;

    // The red edit-mode frame; derived items draw it last.
    void paint_edit_frame(QPainter *painter) const;

private:
    void take_move_limits();
    QSGNode *update_software_node(QSGNode *old_node);
    void show_picture(QSGNode *holder, const QImage &picture);

    bool m_modify = false;
    quint8 m_resize_mode = Move;
    int m_move_limit_x = 0;
    int m_move_limit_y = 0;
    int m_start_width = 0;
    int m_start_height = 0;
    int m_press_x = 0;
    int m_press_y = 0;
};
