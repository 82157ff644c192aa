#include "ParallelPorts.h"

#include <QEventLoop>
#include <QThread>

#include <memory>
#include <vector>

void ParallelPorts::run(int count, const std::function<void(int index)> &job)
{
    if (count <= 0)
        return;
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
