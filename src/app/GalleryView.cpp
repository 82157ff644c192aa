/*
 * Shows the item gallery in a window of its own, with the picture folder handed to the QML page as
 * a context property.
 */
#include "app/GalleryView.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickView>

QString gallery_art_dir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resource/gallery");
}

void load_gallery(QQuickView &view, const QString &art_dir)
{
    if (!QDir(art_dir).exists())
        qDebug() << "gallery pictures not found in" << art_dir;
    // Set before the source is loaded, so the page's bindings find gallery_art on their first
    // evaluation.
    view.rootContext()->setContextProperty(QStringLiteral("gallery_art"), art_dir);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/Gallery.qml")));
}

int run_gallery(QGuiApplication &app)
{
    QQuickView view;
    view.setTitle(QStringLiteral("OrvaneTools item gallery"));
    load_gallery(view, gallery_art_dir());
    view.show();
    return app.exec();
}
