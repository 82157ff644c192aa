// Connects to a simulated module and disconnects again, many times, through
// the page flow of the real main document; then, connected once more, opens
// and closes every function page of the main menu, many times. Reports
// threads, open file descriptors and resident memory of each phase; fails
// when a cycle does not complete, when threads or descriptors are left
// behind, or when resident memory after the last cycle exceeds that after
// the tenth by more than the allowed growth.
#include "ModSim.h"

#include "app/MainLogic.h"
#include "iomodule/PageRules.h"
#include "items/UsrItems.h"
#include "link/VxLiftInfo.h"
#include "link/VxPtl.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQuickView>
#include <QTest>

#include <unistd.h>

namespace {
constexpr double allowed_growth_mb = 5.0;
constexpr int baseline_cycle = 10;
constexpr int function_pages = 4;  // update, parameters, status, calibration

int entries_of(const char *dir)
{
    return QDir(QString::fromLatin1(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

double resident_mb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Sample
{
    int threads = 0;
    int fds = 0;
    double rss_mb = 0;
};

Sample sample()
{
    return Sample{entries_of("/proc/self/task"), entries_of("/proc/self/fd"), resident_mb()};
}

// One cycle: connect, wait until the module has answered the identity query
// (the engine's first answer), then disconnect and wait until link and engine
// are gone.
bool connect_cycle(MainLogic &logic, ModSim &sim, const QString &device, int cycle)
{
    const int answers = sim.log_lines(QStringLiteral("out 01")).size();
    logic.on_connect_to_dev(device);
    QPointer<VxLiftInfo> link = logic.link();
    if (!link || !link->engine()) {
        qWarning("cycle %d: the port did not open", cycle);
        return false;
    }
    QPointer<VxPtl> engine = link->engine();
    if (!QTest::qWaitFor([&] { return sim.log_lines(QStringLiteral("out 01")).size() > answers; }, 5000)) {
        qWarning("cycle %d: no answer from the module", cycle);
        return false;
    }
    logic.on_connect_error();
    if (!QTest::qWaitFor([&] { return link.isNull() && engine.isNull(); }, 5000)) {
        qWarning("cycle %d: link or engine not released", cycle);
        return false;
    }
    return true;
}

// The function page over the main menu: the child of the menu's parent that
// can return to the menu.
QObject *open_page(QObject *menu)
{
    for (QObject *child : menu->parent()->children())
        if (child != menu && child->metaObject()->indexOfMethod("return_to_main_menu()") >= 0)
            return child;
    return nullptr;
}

// Opens one function page through the main menu's own function and closes it
// again through the page's return, as its return button does.
bool page_cycle(QObject *menu, int cycle)
{
    for (int type = 0; type < function_pages; ++type) {
        QMetaObject::invokeMethod(menu, "createQmlPage", Q_ARG(QVariant, type));
        QPointer<QObject> page = open_page(menu);
        if (!page) {
            qWarning("page cycle %d: page %d did not open", cycle, type);
            return false;
        }
        QMetaObject::invokeMethod(page, "return_to_main_menu");
        if (!QTest::qWaitFor([&] { return page.isNull(); }, 5000)) {
            qWarning("page cycle %d: page %d not released", cycle, type);
            return false;
        }
    }
    return true;
}

void print_phase(const char *name, int cycles, const Sample &start, const Sample &baseline, const Sample &end)
{
    printf("soak_connect: %s cycles %d\n", name, cycles);
    printf("  threads: start %d, after cycle %d %d, end %d\n", start.threads, baseline_cycle, baseline.threads,
           end.threads);
    printf("  fds:     start %d, after cycle %d %d, end %d\n", start.fds, baseline_cycle, baseline.fds, end.fds);
    printf("  rss MB:  start %.1f, after cycle %d %.1f, end %.1f (growth %.2f, allowed %.1f)\n", start.rss_mb,
           baseline_cycle, baseline.rss_mb, end.rss_mb, end.rss_mb - baseline.rss_mb, allowed_growth_mb);
}

// 0 when the phase left nothing behind.
int judge_phase(const char *name, const Sample &start, const Sample &baseline, const Sample &end)
{
    int result = 0;
    if (end.threads > start.threads || end.fds > start.fds) {
        printf("soak_connect: FAIL %s: threads or descriptors left behind\n", name);
        result = 1;
    }
    const double growth = end.rss_mb - baseline.rss_mb;
    if (growth > allowed_growth_mb) {
        printf("soak_connect: FAIL %s: resident memory grew by %.2f MB\n", name, growth);
        result = 1;
    }
    return result;
}

// Runs `cycles` cycles of `cycle`, sampling before the first, after the
// tenth and after the last; false when a cycle failed.
template <typename Cycle>
bool run_phase(const char *name, int cycles, Cycle cycle, int &result)
{
    const Sample start = sample();
    Sample baseline;
    for (int i = 1; i <= cycles; ++i) {
        if (!cycle(i)) {
            result = 1;
            return false;
        }
        if (i == baseline_cycle)
            baseline = sample();
    }
    QTest::qWait(100);
    const Sample end = sample();
    print_phase(name, cycles, start, baseline, end);
    result |= judge_phase(name, start, baseline, end);
    return true;
}

// Connects, waits until the main menu shows the module's model, cycles
// through the function pages and disconnects; false when a step failed.
bool run_pages(MainLogic &logic, ModSim &sim, QObject *root, int cycles, int &result)
{
    QObject *menu = root->findChild<QObject *>(QStringLiteral("ui_pagemainmenu"));
    QObject *model_line = root->findChild<QObject *>(QStringLiteral("ui_moduletype"));
    logic.on_connect_to_dev(sim.device());
    if (!menu || !model_line
        || !QTest::qWaitFor([&] { return !model_line->property("txt").toString().isEmpty(); }, 10000)) {
        qWarning("pages: the module was not identified");
        result = 1;
        return false;
    }
    const bool done = run_phase("pages", cycles, [&](int i) { return page_cycle(menu, i); }, result);
    logic.on_connect_error();
    return done;
}
}  // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // As the program's start-up sets them; the update page's file dialog
    // keeps its settings under them.
    QCoreApplication::setOrganizationName(QStringLiteral("OV"));
    QCoreApplication::setOrganizationDomain(QCoreApplication::applicationDirPath());
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption cycles_option(QStringLiteral("cycles"), QStringLiteral("Connect cycles (default 1000)."),
                                     QStringLiteral("n"), QStringLiteral("1000"));
    QCommandLineOption page_cycles_option(QStringLiteral("page-cycles"),
                                          QStringLiteral("Cycles through every function page (default 100)."),
                                          QStringLiteral("n"), QStringLiteral("100"));
    parser.addOption(cycles_option);
    parser.addOption(page_cycles_option);
    parser.process(app);
    const int cycles = parser.value(cycles_option).toInt();
    const int page_cycles = parser.value(page_cycles_option).toInt();
    if (cycles <= baseline_cycle || page_cycles <= baseline_cycle) {
        qWarning("--cycles and --page-cycles must be above %d", baseline_cycle);
        return 2;
    }

    register_usr_items();
    PageRules::register_type();
    VxLiftInfo::set_start_delay_ms(10);
    ModSim sim;
    if (!sim.start()) {
        qWarning("orvane-modsim did not start");
        return 1;
    }

    int result = 0;
    {
        QQuickView view;
        view.setSource(QUrl(QStringLiteral("qrc:/main.qml")));
        view.rootContext()->setContextProperty(QStringLiteral("appwin"), &view);
        view.show();
        MainLogic logic({sim.device()}, view.rootObject());
        QTest::qWait(100);

        run_phase("connect", cycles, [&](int i) { return connect_cycle(logic, sim, sim.device(), i); }, result)
            && run_pages(logic, sim, view.rootObject(), page_cycles, result);
        if (result == 0)
            printf("soak_connect: PASS\n");
    }
    return result;
}
