#include "items/ItemBase.h"

#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGRendererInterface>
#include <QSGTransformNode>
#include <QtMath>

#include <algorithm>

namespace {
// Within this many pixels of the right or bottom edge a drag resizes.
constexpr int edge_zone = 20;
// No drag makes an item narrower or lower than this.
constexpr int min_extent = 2;
// Below this many pixels of one colour a picture is shown whole: splitting it
// would save little.
constexpr qint64 min_solid_pixels = 64 * 1024;

int rounded(qreal v)
{
    return qRound(v);
}
}  // namespace

ItemBase::ItemBase(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::AllButtons);
}

QString ItemBase::default_font_family()
{
    return QStringLiteral("微软雅黑");
}

void ItemBase::set_modify(bool on)
{
    m_modify = on;
    Q_EMIT modifyChanged();
    setAcceptHoverEvents(on);
    // Qt 5.15.0 draws its own pointer badly over painted items in edit mode.
    setCursor(QStringLiteral(QT_VERSION_STR) == QLatin1String("5.15.0") ? Qt::BlankCursor : Qt::ArrowCursor);
    update();
}

bool ItemBase::apply_font_source(const QString &path, QString &stored_path, QString &family)
{
    if (path == stored_path)
        return false;
    stored_path = path;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
    }
    return true;
}

QPixmap ItemBase::load_fitted_image(const QString &path, const QSize &target)
{
    if (path.isEmpty() || !QFile::exists(path))
        return QPixmap();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // An item without a size yet reads the picture at its own size.
    if (!target.isEmpty())
        reader.setScaledSize(reader.size().scaled(target, Qt::KeepAspectRatio));
    return QPixmap::fromImageReader(&reader);
}

void ItemBase::keyPressEvent(QKeyEvent *event)
{
    if (!m_modify) {
        QQuickPaintedItem::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
        qDebug().noquote() << "delete:" << objectName();
        deleteLater();
        break;
    case Qt::Key_Left: setX(std::max(0, int(x() - 1))); break;
    case Qt::Key_Up: setY(std::max(0, int(y() - 1))); break;
    case Qt::Key_Right:
        take_move_limits();
        setX(std::min(int(x() + 1), m_move_limit_x));
        break;
    case Qt::Key_Down:
        take_move_limits();
        setY(std::min(int(y() + 1), m_move_limit_y));
        break;
    default: QQuickPaintedItem::keyPressEvent(event);
    }
}

void ItemBase::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_modify)
        return;
    setFocus(true);
    m_press_x = rounded(event->localPos().x());
    m_press_y = rounded(event->localPos().y());
    take_move_limits();
    qDebug() << "edit press" << objectName() << "at" << x() << y() << "size" << width() << height();
}

// The item may move as far as its object parent's size allows. Taken at every
// edit-mode press, and again for the Right and Down keys, which may come
// before any press.
void ItemBase::take_move_limits()
{
    const QObject *owner = QObject::parent();
    const int parent_width = owner ? owner->property("width").toInt() : 0;
    const int parent_height = owner ? owner->property("height").toInt() : 0;
    m_move_limit_x = int(parent_width - width());
    m_move_limit_y = int(parent_height - height());
}

void ItemBase::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_modify)
        return;
    const int mx = rounded(event->localPos().x());
    const int my = rounded(event->localPos().y());
    const auto clamp = [](int v, int limit) { return std::min(std::max(v, 0), limit); };
    const auto resize_width = [&] { setWidth(std::max(min_extent, mx + m_start_width - m_press_x)); };
    const auto resize_height = [&] { setHeight(std::max(min_extent, my + m_start_height - m_press_y)); };
    switch (m_resize_mode) {
    case Move:
        setPosition(QPointF(clamp(int(x()) + mx - m_press_x, m_move_limit_x),
                            clamp(int(y()) + my - m_press_y, m_move_limit_y)));
        break;
    case ResizeWidth: resize_width(); break;
    case ResizeHeight: resize_height(); break;
    case ResizeBoth:
        resize_height();
        resize_width();
        break;
    }
}

void ItemBase::mouseReleaseEvent(QMouseEvent *)
{
}

void ItemBase::hoverMoveEvent(QHoverEvent *event)
{
    if (!m_modify)
        return;
    const int hx = rounded(event->posF().x());
    const int hy = rounded(event->posF().y());
    const bool near_right = hx > width() - edge_zone;
    const bool near_bottom = hy > height() - edge_zone;
    if (near_right && near_bottom) {
        setCursor(Qt::SizeFDiagCursor);
        m_start_width = int(width());
        m_start_height = int(height());
        m_resize_mode = ResizeBoth;
    } else if (near_right) {
        setCursor(Qt::SizeHorCursor);
        m_start_width = int(width());
        m_resize_mode = ResizeWidth;
    } else if (near_bottom) {
        setCursor(Qt::SizeVerCursor);
        m_start_height = int(height());
        m_resize_mode = ResizeHeight;
    } else {
        setCursor(Qt::ArrowCursor);
        m_resize_mode = Move;
    }
}

void ItemBase::paint(QPainter *painter)
{
    paint_edit_frame(painter);
}

// With the software scene graph Qt's node for a painted item holds two
// pictures of the item's size: the one painted into, and a blank one kept as
// the item's texture, from which the first paint detaches the other. For the
// 800 by 600 window body that is 1.9 MB held for nothing. Here the item
// paints into one image, which the item's nodes alone keep, and of a large
// picture that is mostly one colour (the window body again) they keep less:
// see show_picture.
QSGNode *ItemBase::updatePaintNode(QSGNode *old_node, UpdatePaintNodeData *data)
{
    const QQuickWindow *view = window();
    if (!view || view->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return QQuickPaintedItem::updatePaintNode(old_node, data);
    return update_software_node(old_node);
}

QSGNode *ItemBase::update_software_node(QSGNode *old_node)
{
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
    if (pixels.isEmpty()) {
        delete old_node;
        return nullptr;
    }
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(fillColor());
    {
        QPainter painter(&picture);
        // The hints Qt's own node gives the painter of an antialiased item.
        if (antialiasing())
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                   | QPainter::SmoothPixmapTransform);
        paint(&painter);
    }
    // A transform node (of no transform), not a plain one: the software
    // renderer places nodes added later under a plain node as if at the
    // window's origin, and the pictures are replaced at every repaint.
    QSGNode *holder = old_node ? old_node : new QSGTransformNode;
    while (QSGNode *child = holder->firstChild())
        delete child;
    show_picture(holder, picture);
    return holder;
}

// Puts `picture` under `holder`. When many of its rows are one colour, only
// the rows above and below them are kept as pictures and the run between is a
// plain fill (or nothing, when clear): the screen shows the same pixels, and
// the window body keeps 0.1 MB of picture instead of 1.9 MB.
void ItemBase::show_picture(QSGNode *holder, const QImage &picture)
{
    QQuickWindow *view = window();
    // Picture rows to item coordinates.
    const qreal row_height = height() / picture.height();
    const auto add_rows = [&](int first, int count) {
        if (count <= 0)
            return;
        QSGImageNode *node = view->createImageNode();
        node->setOwnsTexture(true);
        const bool whole = count == picture.height();
        node->setTexture(view->createTextureFromImage(whole ? picture : picture.copy(0, first, picture.width(), count),
                                                     QQuickWindow::TextureHasAlphaChannel));
        node->setRect(QRectF(0, first * row_height, width(), count * row_height));
        node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
        holder->appendChildNode(node);
    };
    const SolidRows solid = longest_solid_rows(picture);
    if (qint64(solid.count) * picture.width() < min_solid_pixels) {
        add_rows(0, picture.height());
        return;
    }
    add_rows(0, solid.first);
    if (qAlpha(solid.colour) != 0) {
        QSGRectangleNode *fill = view->createRectangleNode();
        fill->setColor(QColor::fromRgba(solid.colour));
        fill->setRect(QRectF(0, solid.first * row_height, width(), solid.count * row_height));
        holder->appendChildNode(fill);
    }
    const int below = solid.first + solid.count;
    add_rows(below, picture.height() - below);
}

ItemBase::SolidRows ItemBase::longest_solid_rows(const QImage &picture)
{
    SolidRows best;
    SolidRows run;
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        const QRgb colour = width > 0 ? row[0] : 0;
        const int alpha = qAlpha(colour);
        const bool solid = width > 0 && (alpha == 0 || alpha == 255)
                           && std::all_of(row, row + width, [colour](QRgb p) { return p == colour; });
        if (!solid) {
            run = SolidRows();
            continue;
        }
        if (run.count == 0 || run.colour != colour)
            run = SolidRows{y, 0, colour};
        ++run.count;
        if (run.count > best.count)
            best = run;
    }
    return best;
}

void ItemBase::paint_edit_frame(QPainter *painter) const
{
    if (!m_modify)
        return;
    painter->save();
    // An outline only: the item's own painting may have left a brush set,
    // which would fill the frame over everything.
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QColor(QStringLiteral("red")));
    painter->drawRect(0, 1, int(width() - 2), int(height() - 2));
    painter->restore();
}
