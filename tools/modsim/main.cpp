#include "SimOptions.h"
#include "SimSession.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("orvane-modsim");
    // A client that goes away must not kill the simulator through a write.
    std::signal(SIGPIPE, SIG_IGN);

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

    QObject::connect(&session, &SimSession::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}
