// Connects to a simulated module and disconnects again, many times, through
// the page flow of the real main document. Reports threads, open file
// descriptors and resident memory; fails when a cycle does not complete, when
// threads or descriptors are left behind, or when resident memory after the
// last cycle exceeds that after the tenth by more than the allowed growth.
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

int entries_of(const char *dir)
{
    // QDir::System is needed because many entries under /proc/self/fd are links to sockets or
    // pipes, which QDir treats as system files and would otherwise leave out of the count.
    return QDir(QString::fromLatin1(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

double resident_mb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is the resident size in pages, so 25600 pages of 4096 bytes give
    // 100 MB. A missing field reads as an empty array and counts as 0.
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
    // The values fill Sample in the order of its members, so reordering the members means
    // reordering this list.
    return Sample{entries_of("/proc/self/task"), entries_of("/proc/self/fd"), resident_mb()};
}

// One cycle: connect, wait until the module has answered the identity query
// (the engine's first answer), then disconnect and wait until link and engine
// are gone.
bool run_cycle(MainLogic &logic, ModSim &sim, const QString &device, int cycle)
{
    // One simulator serves all cycles and its log keeps the earlier answers, so a new answer shows
    // only as a count above this one.
    const int answers = sim.log_lines(QStringLiteral("out 01")).size();
    logic.on_connect_to_dev(device);
    // A QPointer turns null when its object is destroyed, which is how the end of the cycle sees
    // the release.
    QPointer<VxLiftInfo> link = logic.link();
    if (!link || !link->engine()) {
        qWarning("cycle %d: the port did not open", cycle);
        return false;
    }
    // Taken while the link still exists; after the disconnect the engine could no longer be
    // reached through it.
    QPointer<VxPtl> engine = link->engine();
    // qWaitFor keeps processing events, so the link's timers and signals run during the wait.
    if (!QTest::qWaitFor([&] { return sim.log_lines(QStringLiteral("out 01")).size() > answers; }, 5000)) {
        qWarning("cycle %d: no answer from the module", cycle);
        return false;
    }
    // Serves as the disconnect here, although no error has occurred.
    logic.on_connect_error();
    if (!QTest::qWaitFor([&] { return link.isNull() && engine.isNull(); }, 5000)) {
        qWarning("cycle %d: link or engine not released", cycle);
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption cycles_option(QStringLiteral("cycles"), QStringLiteral("Connect cycles (default 200)."),
                                     QStringLiteral("n"), QStringLiteral("200"));
    parser.addOption(cycles_option);
    parser.process(app);
    const int cycles = parser.value(cycles_option).toInt();
    // Text that is not a number converts to 0 and is refused here too. At least 11 cycles are
    // needed, so that one follows the baseline sample.
    if (cycles <= baseline_cycle) {
        qWarning("--cycles must be above %d", baseline_cycle);
        return 2;
    }

    register_usr_items();
    PageRules::register_type();
    // With the usual 1000 ms delay, 200 cycles would spend 200 s just waiting for engines to
    // start; 10 ms makes that 2 s.
    VxLiftInfo::set_start_delay_ms(10);
    ModSim sim;
    if (!sim.start()) {
        qWarning("orvane-modsim did not start");
        return 1;
    }

    // The inner block destroys the logic, then the view, while the application and the simulator
    // still exist.
    int result = 0;
    {
        QQuickView view;
        view.setSource(QUrl(QStringLiteral("qrc:/main.qml")));
        view.rootContext()->setContextProperty(QStringLiteral("appwin"), &view);
        view.show();
        MainLogic logic({sim.device()}, view.rootObject());
        QTest::qWait(100);

        const Sample start = sample();
        Sample baseline;
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            // A failed cycle ends the loop, but the figures are still printed and the result stays
            // 1.
            if (!run_cycle(logic, sim, sim.device(), cycle)) {
                result = 1;
                break;
            }
            if (cycle == baseline_cycle)
                baseline = sample();
        }
        QTest::qWait(100);
        const Sample end = sample();
        const double growth = end.rss_mb - baseline.rss_mb;
        printf("soak_connect: cycles %d\n", cycles);
        printf("  threads: start %d, after cycle %d %d, end %d\n", start.threads, baseline_cycle, baseline.threads,
               end.threads);
        printf("  fds:     start %d, after cycle %d %d, end %d\n", start.fds, baseline_cycle, baseline.fds, end.fds);
        printf("  rss MB:  start %.1f, after cycle %d %.1f, end %.1f (growth %.2f, allowed %.1f)\n", start.rss_mb,
               baseline_cycle, baseline.rss_mb, end.rss_mb, growth, allowed_growth_mb);
        // Compared with the sample before the first connection, with no tolerance: one extra
        // thread or descriptor fails the run.
        if (end.threads > start.threads || end.fds > start.fds) {
            printf("soak_connect: FAIL threads or descriptors left behind\n");
            result = 1;
        }
        // Growth counts from cycle 10, so one-time allocations of earlier cycles are excluded.
        // From 80.0 to 85.2 MB fails; exactly 5.0 MB more passes.
        if (growth > allowed_growth_mb) {
            printf("soak_connect: FAIL resident memory grew by %.2f MB\n", growth);
            result = 1;
        }
        if (result == 0)
            printf("soak_connect: PASS\n");
    }
    return result;
}
