// How much time the module application adds to the synchronisation sequence
// of an adapter. The timer sets the pace (1000 ms to the identification, then
// one request every 200 ms: two info queries and five status chunks), so a
// complete status record cannot come before 2400 ms; everything above that
// is the program's (and the simulator's) own time. Runs against an unpaced
// orvane-modsim on a pseudo-terminal, several rounds, and prints the figures.
//
//   bench_module_sync [rounds]      exit code 1 when the overhead reaches 5 %

#include "ModSim.h"

#include "iomodule/AppIoModule.h"
#include "link/VxPtl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int paced_ms = AppIoModule::first_tick_ms + 7 * AppIoModule::adapter_tick_ms;
constexpr double allowed_overhead = 0.05;

// One connection: the port and the engine joined as a link joins them.
class Connection
{
public:
    bool open(const QString &device)
    {
        m_port.setPortName(device);
        m_port.setBaudRate(115200);
        if (!m_port.open(QIODevice::ReadWrite))
            return false;
        m_engine = new VxPtl;
        QObject::connect(&m_port, &QSerialPort::readyRead, &m_port, [this] { m_engine->msg_receive(m_port.readAll()); });
        QObject::connect(m_engine, &VxPtl::msg_frame_push, &m_port, [this](const QByteArray &frame) { m_port.write(frame); });
        QSignalSpy started(m_engine.data(), &VxPtl::show_firmware_finished);
        m_engine->start();
        return started.wait(10000);
    }

    ~Connection()
    {
        delete m_module;
        m_port.close();
        if (m_engine) {
            m_engine->msg_proc_quit();
            delete m_engine.data();
        }
    }

    // Milliseconds from the module application's creation to a complete record.
    qint64 time_sequence()
    {
        m_module = new AppIoModule(&m_root);
        QObject::connect(m_module, &AppIoModule::app_data_out, m_engine, &VxPtl::send_common_data);
        QObject::connect(m_module, &AppIoModule::app_tag00_out, m_engine, &VxPtl::send_query_info_data);
        QObject::connect(m_engine, &VxPtl::show_info_data, m_module, &AppIoModule::on_app_tag00_in);
        QObject::connect(m_engine, &VxPtl::show_com_data, m_module, &AppIoModule::on_app_data_in);
        QElapsedTimer clock;
        clock.start();
        QTimer watch;
        watch.setTimerType(Qt::PreciseTimer);
        QEventLoop loop;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (m_module->status_complete() || clock.elapsed() > 10 * paced_ms)
                loop.quit();
        });
        watch.start(1);
        loop.exec();
        return m_module->status_complete() ? clock.elapsed() : -1;
    }

private:
    QObject m_root;  // stands in for the window: no menu, no pages
    QSerialPort m_port;
    QPointer<VxPtl> m_engine;
    AppIoModule *m_module = nullptr;
};
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QList<qint64> times;
    for (int round = 0; round < rounds; ++round) {
        ModSim sim({"--model", "PX30-RTU-MT"});
        Connection connection;
        if (!sim.start() || !connection.open(sim.device())) {
            std::fprintf(stderr, "could not start the simulator or open its line\n");
            return 2;
        }
        const qint64 elapsed = connection.time_sequence();
        if (elapsed < 0) {
            std::fprintf(stderr, "the status record did not complete\n");
            return 2;
        }
        times.append(elapsed);
    }
    std::sort(times.begin(), times.end());
    const qint64 median = times.at(times.size() / 2);
    const qint64 worst = times.last();
    const double overhead = double(worst - paced_ms) / paced_ms;
    std::printf("module sync: paced %d ms, median %lld ms, worst %lld ms, worst overhead %.2f %% (limit %.0f %%)\n",
                paced_ms, static_cast<long long>(median), static_cast<long long>(worst), overhead * 100,
                allowed_overhead * 100);
    return overhead < allowed_overhead ? 0 : 1;
}
