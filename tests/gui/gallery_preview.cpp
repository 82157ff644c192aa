// Shows the item gallery in a window without the rest of the program, for
// looking at it and for screenshots. The first argument, if any, is the
// folder of the sample pictures; otherwise the source tree's is used.

#include "app/GalleryView.h"
#include "items/UsrItems.h"

#include <QGuiApplication>
#include <QQuickView>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    register_usr_items();
    const QStringList args = app.arguments();
    const QString art_dir = args.size() > 1 ? args.at(1) : QStringLiteral(ORVANE_GALLERY_ART);
    QQuickView view;
    view.setTitle(QStringLiteral("OrvaneTools item gallery"));
    load_gallery(view, art_dir);
    view.show();
    return app.exec();
}
