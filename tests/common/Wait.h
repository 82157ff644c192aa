#pragma once

// The one way a test waits: run the event loop until a condition holds or
// the time is up. It never sleeps between looks, so traffic on a line keeps
// its pace, and it deletes what was handed to deleteLater on the way, so a
// wait for a destroyed object ends as soon as the object is gone.
//
//   QVERIFY(wait_until([&] { return sim.received("0D 04").size() == 2; }, 5000));
//   WAIT_VERIFY(recorder.lines.contains("finished"), 5000);
//   WAIT_COMPARE(page->property("text").toString(), QString("校准完成!"), 15000);

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <QTimer>

// Limit of a wait that names none: long enough for a loaded machine under a
// sanitizer, short enough that a hung test still ends.
constexpr int default_wait_ms = 5000;

// Runs the event loop until `done()` holds; false when `timeout_ms` passed
// first. The condition is looked at once more at the end, so a wait that
// runs out just as the condition comes true still succeeds.
template<typename Condition>
bool wait_until(Condition done, int timeout_ms = default_wait_ms)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(timeout_ms);
    QEventLoop loop;
    QTimer poll;
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        met = done();
        if (met || deadline.hasExpired())
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    return met || done();
}

// Runs the event loop for `ms` whatever happens. Only for the few places
// where nothing can be asked that would prove the wait over (say why there).
inline void run_events_for(int ms)
{
    wait_until([] { return false; }, ms);
}

// Runs the event loop until everything already posted to this thread has
// been handled (queued signals, deferred deletes): a marker posted now is
// handled after them. With nothing left that could post more, this proves
// that nothing more happens, without waiting a guessed time.
inline bool handle_posted_events(int timeout_ms = default_wait_ms)
{
    bool handled = false;
    QObject context;
    QMetaObject::invokeMethod(&context, [&handled] { handled = true; }, Qt::QueuedConnection);
    return wait_until([&handled] { return handled; }, timeout_ms);
}

// Fails the test with the condition's text when it does not hold in time.
#define WAIT_VERIFY(condition, timeout_ms)                                                                  \
    QVERIFY2(wait_until([&] { return bool(condition); }, (timeout_ms)), "still false after waiting: " #condition)

// Waits until the two values are equal, then compares them, so a failure
// shows both values as QCOMPARE does.
#define WAIT_COMPARE(actual, expected, timeout_ms)                          \
    do {                                                                    \
        wait_until([&] { return (actual) == (expected); }, (timeout_ms));   \
        QCOMPARE(actual, expected);                                         \
    } while (false)
