#pragma once

#include <QString>
#include <QtGlobal>

// A lock on the device a port's name opens, taken beside the port's own
// open: two names of one device (a serial port and its link under
// /dev/serial/by-id, a pseudo-terminal and a link to it) meet at one lock,
// and so do two programs of this project, whoever runs them. A port's
// exclusive mode and its lock file do not do that: the lock file goes by the
// name, and the superuser passes the exclusive mode.
//
// The lock belongs to the device itself, not to a file beside it, so no
// directory has to be shared and a program that ends, however it ends,
// leaves no stale lock behind.
class DeviceLock
{
public:
    enum class Result {
        taken,        // the lock is ours until release()
        held,         // another program, or another name in this one, holds the device
        unavailable,  // the name opens no device that can be locked; the port's own open says why
    };

    DeviceLock() = default;
    ~DeviceLock();
    DeviceLock(const DeviceLock &) = delete;
    DeviceLock &operator=(const DeviceLock &) = delete;

    // Takes the lock of the device `port_name` opens (links followed), or
    // says why not. A lock already taken is released first.
    Result take(const QString &port_name);
    // The device path a port's name opens, as --port names it: on POSIX a
    // bare name as the system lists its ports (ttyS0) is /dev/ttyS0; on
    // Windows a COM port's name is already that.
    static QString path_of(const QString &port_name);
    void release();
    bool is_taken() const { return m_handle >= 0; }

private:
    // The system's part, one file per system: a handle that holds the lock,
    // or -1 with `result` saying why there is none.
    static qintptr lock_device(const QString &port_name, Result &result);
    static void unlock_device(qintptr handle);

    qintptr m_handle = -1;
};
