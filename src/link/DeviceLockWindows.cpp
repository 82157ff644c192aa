// The device lock on Windows: nothing to take. A COM port opened by one
// program (Windows opens it exclusively) refuses every other opener, under
// whatever name, so the port's own open already says the port is held.
#include "link/DeviceLock.h"

qintptr DeviceLock::lock_device(const QString &, Result &result)
{
    result = Result::unavailable;
    return -1;
}

void DeviceLock::unlock_device(qintptr)
{
}

QString DeviceLock::path_of(const QString &port_name)
{
    return port_name;
}
