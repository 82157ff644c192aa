#pragma once

#include <functional>

// Serves several modules at once: runs job(0) .. job(count - 1) each in a
// thread of its own, whose event loop carries that port's serial events and
// its engine's signals, so one module that hangs or fails never holds up
// another. At most `at_once` jobs run at a time (0: all), the next starting
// as soon as one ends, in the order of their indexes. The calling thread
// keeps its event loop turning until every job has ended, so what the jobs
// post to it (progress) is shown as it comes.
class ParallelPorts
{
public:
    static void run(int count, const std::function<void(int index)> &job, int at_once = 0);
};
