// A bare Qt Quick host: a QQuickView with one picture and the welcome
// page's product slide show (the program's own ItemQmlImage.qml), nothing
// else. bench/gui_bench.sh measures it beside the real window program.
//   bare_host RESOURCE_DIR
#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickView>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString resources = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resource");
    QStringList pictures;
    const QDir product(resources + QStringLiteral("/product"));
    for (const QString &name : product.entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        pictures << product.filePath(name);

    QQuickView view;
    view.rootContext()->setContextProperty(QStringLiteral("logo"),
                                           QUrl::fromLocalFile(resources + QStringLiteral("/logo.png")));
    view.rootContext()->setContextProperty(QStringLiteral("pictures"), pictures);
    view.setSource(QUrl(QStringLiteral("qrc:/bare_host.qml")));
    view.show();
    return app.exec();
}
