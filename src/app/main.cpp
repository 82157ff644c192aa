#include "app/AppInstanceLock.h"
#include "app/GalleryView.h"
#include "app/MainLogic.h"
#include "items/UsrItems.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

const char *const app_version = "1.3.0";

// What the command line asks of the window program.
struct LaunchOptions
{
    // --help or --version has been answered; the program ends at once.
    bool answered = false;
    // Ports the system does not list (--port, repeatable), offered first.
    QStringList ports;
    // --gallery: show the display item gallery instead of the service tool.
    bool gallery = false;
};

LaunchOptions parse_launch_options(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Service tool for remote-IO modules on a serial port."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Also offer the serial device <path> (a pseudo-terminal, a symlink, "
                                                 "a virtual port); repeatable, the first is preselected."),
                                  QStringLiteral("path"));
    parser.addOption(port);
    const QCommandLineOption gallery(QStringLiteral("gallery"),
                                     QStringLiteral("Show the gallery of display items for panel designers."));
    parser.addOption(gallery);
    LaunchOptions options;
    // An unknown option is reported and otherwise ignored.
    if (!parser.parse(arguments))
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
    options.ports = parser.values(port);
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        options.answered = true;
    } else if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), app_version);
        options.answered = true;
    }
    options.gallery = parser.isSet(gallery);
    return options;
}

void set_application_identity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("OV"));
    // The QML documents find the files beside the executable through the domain.
    QCoreApplication::setOrganizationDomain(QCoreApplication::applicationDirPath());
    QCoreApplication::setApplicationVersion(QString::fromLatin1(app_version));
}

void show_main_view(QQuickView &view)
{
    QSurfaceFormat format = view.format();
    format.setAlphaBufferSize(8);  // the rounded window corners stay see-through
    view.setFormat(format);
    view.setSource(QUrl(QStringLiteral("qrc:/main.qml")));
    view.setFlags(Qt::Window | Qt::FramelessWindowHint);
    view.setColor(Qt::transparent);
    view.show();
    // Set after the document exists: it reads appwin in handlers only.
    view.rootContext()->setContextProperty(QStringLiteral("appwin"), &view);
}

QObject *find_main_window_item(const QQuickView &view)
{
    const QString name = QStringLiteral("main_win");
    QQuickItem *root = view.rootObject();
    if (root && root->objectName() == name)
        return root;
    return view.findChild<QObject *>(name);
}

// The page-flow controller hangs on the main window item (or on nothing when
// the document lacks it) and is destroyed before the view.
std::unique_ptr<QObject> create_page_flow(QObject *main_window_item, const LaunchOptions &options)
{
    return std::make_unique<MainLogic>(options.ports, main_window_item);
}

int run_main_window(QGuiApplication &app, const LaunchOptions &options)
{
    register_usr_items();
    set_application_identity();
    if (options.gallery)
        return run_gallery(app);
    QQuickView view;
    show_main_view(view);
    const std::unique_ptr<QObject> page_flow = create_page_flow(find_main_window_item(view), options);
    return app.exec();
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication app(argc, argv);
    const LaunchOptions options = parse_launch_options(app.arguments());
    if (options.answered)
        return 0;
    AppInstanceLock lock;
    if (lock.alreadyRunning())
        return -1;
    return run_main_window(app, options);
}
