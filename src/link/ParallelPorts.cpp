#include "link/ParallelPorts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>
#include <vector>

void ParallelPorts::run(int count, const std::function<void(int index)> &job, int at_once)
{
    if (count <= 0)
        return;
    // Qt fills its cache of the program's path on first use, without a lock;
    // every job asks for it (the engine, the model list), so it is filled
    // here before the threads could race to do so.
    QCoreApplication::applicationDirPath();
    const int limit = at_once > 0 && at_once < count ? at_once : count;
    QEventLoop loop;
    int running = 0;
    int started = 0;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int index = 0; index < count; ++index)
        threads.emplace_back(QThread::create([&job, index] { job(index); }));
    const auto start_next = [&] {
        threads.at(size_t(started++))->start();
        ++running;
    };
    for (const auto &thread : threads) {
        // Delivered in this thread, as a queued call.
        QObject::connect(thread.get(), &QThread::finished, &loop, [&] {
            --running;
            if (started < count)
                start_next();
            else if (running == 0)
                loop.quit();
        });
    }
    while (started < limit)
        start_next();
    loop.exec();
    for (const auto &thread : threads)
        thread->wait();
}
