#include "SimOptions.h"
#include "SimSession.h"

#include <OrvaneVersion.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

#include <sys/prctl.h>
#include <cstdio>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};

void on_termination_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop normally, so the device link is
// removed as on "quit".
void quit_on_termination_signals(QCoreApplication &app)
{
    if (::pipe(signal_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, on_termination_signal);
    std::signal(SIGINT, on_termination_signal);
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("orvane-modsim");
    QCoreApplication::setApplicationVersion(QString::fromLatin1(orvane_version));
    // A client that goes away must not kill the simulator through a write.
    std::signal(SIGPIPE, SIG_IGN);
    // Paced bytes leave at their due time: sleep no longer than asked.
    prctl(PR_SET_TIMERSLACK, 1UL);

    SimConfig config;
    QString message;
    bool help = false;
    if (!SimOptions::parse(QCoreApplication::arguments(), config, message, help)) {
        std::fprintf(help ? stdout : stderr, "%s\n", qPrintable(help ? message : "orvane-modsim: " + message));
        return help ? 0 : 2;
    }

    SimSession session(config);
    if (!session.start()) {
        std::fprintf(stderr, "orvane-modsim: %s\n", qPrintable(session.error()));
        return 1;
    }
    std::printf("%s\n", qPrintable(session.device_path()));
    std::fflush(stdout);

    quit_on_termination_signals(app);
    QObject::connect(&session, &SimSession::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}
