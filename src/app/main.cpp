#include "app/AppInstanceLock.h"
#include "app/CloseSignals.h"
#include "app/GalleryView.h"
#include "app/MainLogic.h"
#include "app/ProcessSetup.h"
#include "app/ScreenFit.h"
#include "app/WindowSummons.h"
#include "i18n/UiLanguage.h"
#include "iomodule/PageRules.h"
#include "items/UsrItems.h"

#include <OrvaneVersion.h>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

// A command line that cannot be read (EX_USAGE of sysexits.h, which not
// every system has).
constexpr int usage_exit_status = 64;

// What the command line asks of the window program.
struct LaunchOptions
{
    // --help or --version: answered at once, then the program ends.
    bool help = false;
    bool version = false;
    // Ports the system does not list (--port, repeatable), offered first.
    QStringList ports;
    // --gallery: show the display item gallery instead of the service tool.
    bool gallery = false;
    // --lang: zh or en; empty for the system's choice.
    QString language;
    // Why the command line could not be read in full; empty when it could.
    QString error;
};

void describe_launch_options(QCommandLineParser &parser)
{
    // Qt's own single-dash options ("-reverse", "-platformtheme") are read
    // whole, never as bundles of one-letter options such as -v or -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Service tool for remote-IO modules on a serial port."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Also offer the serial device <path> (a pseudo-terminal, a symlink, "
                                     "a virtual port) or the serial device server at tcp://HOST:PORT (raw) or "
                                     "rfc2217://HOST:PORT (Telnet, RFC 2217); repeatable, the first is preselected."),
                      QStringLiteral("path")});
    parser.addOption({QStringLiteral("gallery"),
                      QStringLiteral("Show the gallery of display items for panel designers.")});
    parser.addOption({UiLanguage::option_name,
                      QStringLiteral("Language of the window: zh (Chinese) or en (English); without it an English "
                                     "system language gets English, every other one Chinese."),
                      QStringLiteral("language")});
}

// Help and version are answered even beside an unknown option; any other
// start ends on it (see main).
LaunchOptions parse_launch_options(QCommandLineParser &parser, const QStringList &arguments)
{
    LaunchOptions options;
    if (!parser.parse(arguments))
        options.error = parser.errorText();
    options.help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    options.version = parser.isSet(QStringLiteral("version"));
    options.ports = parser.values(QStringLiteral("port"));
    options.gallery = parser.isSet(QStringLiteral("gallery"));
    options.language = parser.value(UiLanguage::option_name);
    if (parser.isSet(UiLanguage::option_name) && !UiLanguage::is_known(options.language) && options.error.isEmpty())
        options.error = QStringLiteral("--lang takes zh or en, not \"%1\"").arg(options.language);
    return options;
}

QStringList raw_arguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Help and version need no window: they are answered by a plain core
// application, so they work where no display can be opened.
bool answer_help_or_version(int argc, char *argv[])
{
    QCommandLineParser parser;
    describe_launch_options(parser);
    const LaunchOptions options = parse_launch_options(parser, raw_arguments(argc, argv));
    if (!options.help && !options.version)
        return false;
    QCoreApplication app(argc, argv);
    if (options.help)
        std::fputs(qPrintable(parser.helpText()), stdout);
    else
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), orvane_version);
    return true;
}

void set_application_identity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("OV"));
    // The QML documents find the files beside the executable through the domain.
    QCoreApplication::setOrganizationDomain(QCoreApplication::applicationDirPath());
    QCoreApplication::setApplicationVersion(QString::fromLatin1(orvane_version));
}

// What a window manager, task bar or desktop shows for the frameless window:
// its title and the desktop entry it belongs to; its icon follows.
void set_window_identity(QQuickView &view)
{
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvane.OrvaneTools"));
    view.setTitle(QStringLiteral("OrvaneTools"));
}

// Decoding the three icon sizes and handing them to the window system held
// the window back before it was mapped, so the icon is set once the first
// frame is up.
void set_window_icon_after_first_frame(QQuickView &view)
{
    auto first_frame = std::make_shared<QMetaObject::Connection>();
    *first_frame = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&view, first_frame] {
        QObject::disconnect(*first_frame);
        QIcon icon;
        for (const char *size : {"48", "128", "256"})
            icon.addFile(QStringLiteral(":/window_icon/%1.png").arg(QLatin1String(size)));
        QGuiApplication::setWindowIcon(icon);
        view.setIcon(icon);
    }, Qt::QueuedConnection);
}

void show_main_view(QQuickView &view)
{
    QSurfaceFormat format = view.format();
    format.setAlphaBufferSize(8);  // the rounded window corners stay see-through
    view.setFormat(format);
    view.setSource(QUrl(QStringLiteral("qrc:/main.qml")));
    view.setFlags(Qt::Window | Qt::FramelessWindowHint);
    view.setColor(Qt::transparent);
    set_window_identity(view);
    set_window_icon_after_first_frame(view);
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
// the document lacks it) and is destroyed before the view. A signal that ends
// programs (a logout, a service manager) is a close, as the close button's.
std::unique_ptr<MainLogic> create_page_flow(QObject *main_window_item, const LaunchOptions &options,
                                            CloseSignals &close_signals)
{
    auto page_flow = std::make_unique<MainLogic>(options.ports, main_window_item);
    QObject::connect(&close_signals, &CloseSignals::received, page_flow.get(), &MainLogic::on_close_signal);
    return page_flow;
}

int run_main_window(QGuiApplication &app, const LaunchOptions &options)
{
    register_usr_items();
    PageRules::register_type();
    set_application_identity();
    if (options.gallery)
        return run_gallery(app);
    CloseSignals close_signals;
    QQuickView view;
    show_main_view(view);
    ScreenFit screen_fit(view);
    WindowSummons summons;
    summons.listen(WindowSummons::socket_path(AppInstanceLock::lock_path()), &view);
    const std::unique_ptr<MainLogic> page_flow =
        create_page_flow(find_main_window_item(view), options, close_signals);
    return app.exec();
}

}  // namespace

int main(int argc, char *argv[])
{
    ProcessSetup::keep_large_blocks_out_of_the_heap();
    ProcessSetup::send_messages_to_stderr();
    if (answer_help_or_version(argc, argv))
        return 0;
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication app(argc, argv);
    // Read again without the options the application object has taken.
    QCommandLineParser parser;
    describe_launch_options(parser);
    const LaunchOptions options = parse_launch_options(parser, app.arguments());
    // A command line that cannot be read in full starts nothing: a typo must
    // not open a window that ignores what was asked.
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s\nTry '%s --help' for the options.\n", qPrintable(options.error),
                     qPrintable(QCoreApplication::applicationName()));
        return usage_exit_status;
    }
    const QString language = UiLanguage::choose(options.language);
    UiLanguage::install(app, language);
    UiLanguage::install_qt_catalogues(app, language);
    AppInstanceLock lock;
    if (lock.alreadyRunning()) {
        WindowSummons::summon(WindowSummons::socket_path(AppInstanceLock::lock_path()));
        return -1;
    }
    return run_main_window(app, options);
}
