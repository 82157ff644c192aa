#include "ParallelPorts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>
#include <vector>

void ParallelPorts::run(int count, const std::function<void(int index)> &job)
{
    if (count <= 0)
        return;
    // Qt fills its cache of the program's path on first use, without a lock;
    // every job asks for it (the engine, the model list), so it is filled
    // here before the threads could race to do so.
    QCoreApplication::applicationDirPath();
    QEventLoop loop;
    int running = count;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int index = 0; index < count; ++index) {
        threads.emplace_back(QThread::create([&job, index] { job(index); }));
        // Delivered in this thread, as a queued call.
        QObject::connect(threads.back().get(), &QThread::finished, &loop, [&loop, &running] {
            if (--running == 0)
                loop.quit();
        });
    }
    for (const auto &thread : threads)
        thread->start();
    loop.exec();
    for (const auto &thread : threads)
        thread->wait();
}
