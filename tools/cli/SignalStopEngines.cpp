// What a stop request does alike on every system: the engines it stops. How
// the request arrives is the system's: SignalStopPosix.cpp (signals),
// SignalStopWindows.cpp (console control events).
#include "SignalStop.h"

#include "ExitStatus.h"
#include "link/ModuleConnection.h"
#include "link/VxPtl.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &engines_lock()
{
    // Built on first use, which C++ makes thread-safe, so it exists whichever thread asks first.
    static QMutex lock;
    return lock;
}

QList<VxPtl *> &engines()
{
    static QList<VxPtl *> list;
    return list;
}

}  // namespace

void SignalStop::stop_watched_engines()
{
    // Held through the whole loop, so unwatch() in another thread waits until no engine is being
    // called; only then may its owner destroy it.
    QMutexLocker locker(&engines_lock());
    for (VxPtl *engine : engines())
        engine->stop_update_job();
}

void SignalStop::end_watched_waits()
{
    QMutexLocker locker(&engines_lock());
    for (VxPtl *engine : engines())
        engine->msg_proc_quit();
}

QString SignalStop::first_stop_text()
{
    return QStringLiteral(
        "stopping at the next safe point: each port ends the request under way and says what its module runs. "
        "Ctrl-C again ends every wait at once: a module being updated may then be left in its boot loader or "
        "in a state that cannot be told");
}

QString SignalStop::second_stop_text()
{
    return QStringLiteral("ending every wait now; each port still says what its module runs");
}

void SignalStop::stop_with_signals(ModuleConnection &module)
{
    module.watch_engine(&SignalStop::watch, &SignalStop::unwatch, &SignalStop::signal_number);
}

int SignalStop::exit_status()
{
    // SIGINT, number 2, gives 128 + 2 = 130; with no signal yet this is the bare base.
    return exit_status::signalled_base + signal_number();
}

void SignalStop::watch(VxPtl *engine)
{
    QMutexLocker locker(&engines_lock());
    engines().append(engine);
    // The signal number is set before stop_watched_engines() takes this lock, so an engine added
    // around that moment is either found in the list or stopped here. Checked before taking the
    // lock, a signal could slip between the two.
    if (signal_number() != 0)
        engine->stop_update_job();
}

void SignalStop::unwatch(VxPtl *engine)
{
    QMutexLocker locker(&engines_lock());
    engines().removeAll(engine);
}
