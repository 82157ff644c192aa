#pragma once

#include <QObject>

// The signals a desktop or a service manager sends to end a program
// (SIGTERM, SIGINT, SIGHUP on POSIX systems), turned into a Qt signal in the
// GUI thread: the window treats each as a close. Where the system has no
// such signals (Windows, whose closing requests reach the window as close
// events), nothing is ever reported.
//
// One object per process; it installs the handlers when made and puts the
// default ones back when destroyed.
class CloseSignals : public QObject
{
    Q_OBJECT

public:
    explicit CloseSignals(QObject *parent = nullptr);
    ~CloseSignals() override;

Q_SIGNALS:
    // `number` is the signal's number (SIGTERM, SIGINT, SIGHUP).
    void received(int number);

private:
    void take_pending();
};
