// How much time the program adds between connecting to an adapter and having
// its complete status record. Timers set the pace: the link starts its engine
// 1000 ms after it is made; the module application, made when the module has
// answered the engine's start-up query, asks for the identification after
// 1000 ms and then sends one request every 200 ms (two info queries and five
// status chunks). So the record cannot be complete before 1000 + 1000 +
// 7 x 200 = 3400 ms; everything above that is the program's (and the
// simulator's) own time. Runs against an unpaced orvane-modsim on a
// pseudo-terminal, several rounds, and prints the figures.
//
//   bench_module_sync [rounds]      exit code 1 when the overhead reaches 5 %

#include "ModSim.h"

#include "iomodule/AppIoModule.h"
#include "link/VxLiftInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int sequence_paced_ms = AppIoModule::first_tick_ms + 7 * AppIoModule::adapter_tick_ms;
constexpr int paced_ms = VxLiftInfo::default_start_delay_ms + sequence_paced_ms;
constexpr double allowed_overhead = 0.05;

struct Round
{
    qint64 total_ms = -1;     // link made to record complete
    qint64 sequence_ms = -1;  // module application made to record complete
};

// One connection through a link, timed.
Round time_connection(const QString &device)
{
    QObject root;  // stands in for the window: no menu, no pages
    QElapsedTimer clock;
    clock.start();
    QPointer<VxLiftInfo> link = new VxLiftInfo(device, &root);
    QPointer<AppIoModule> module;
    qint64 module_made_ms = -1;
    Round round;
    QEventLoop loop;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!module && (module = root.findChild<AppIoModule *>()))
            module_made_ms = clock.elapsed();
        if (module && module->status_complete()) {
            round.total_ms = clock.elapsed();
            round.sequence_ms = round.total_ms - module_made_ms;
            loop.quit();
        } else if (clock.elapsed() > 5 * paced_ms) {
            loop.quit();
        }
    });
    watch.start(1);
    loop.exec();
    QPointer<VxPtl> engine = link ? link->engine() : nullptr;
    delete link.data();
    while (engine)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return round;
}

qint64 worst(QList<qint64> times)
{
    return *std::max_element(times.begin(), times.end());
}

qint64 median(QList<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QList<qint64> totals;
    QList<qint64> sequences;
    for (int i = 0; i < rounds; ++i) {
        ModSim sim({"--model", "PX30-RTU-MT"});
        if (!sim.start()) {
            std::fprintf(stderr, "could not start the simulator\n");
            return 2;
        }
        const Round round = time_connection(sim.device());
        if (round.total_ms < 0) {
            std::fprintf(stderr, "the status record did not complete\n");
            return 2;
        }
        totals.append(round.total_ms);
        sequences.append(round.sequence_ms);
    }
    const double overhead = double(worst(totals) - paced_ms) / paced_ms;
    std::printf("connect to complete record: paced %d ms, median %lld ms, worst %lld ms, "
                "worst overhead %.2f %% (limit %.0f %%)\n",
                paced_ms, static_cast<long long>(median(totals)), static_cast<long long>(worst(totals)),
                overhead * 100, allowed_overhead * 100);
    std::printf("module sequence alone: paced %d ms, median %lld ms, worst %lld ms\n", sequence_paced_ms,
                static_cast<long long>(median(sequences)), static_cast<long long>(worst(sequences)));
    return overhead < allowed_overhead ? 0 : 1;
}
