/*
 * Holds at most one lock handle between take and release.
 */
#include "link/DeviceLock.h"

DeviceLock::~DeviceLock()
{
    release();
}

DeviceLock::Result DeviceLock::take(const QString &port_name)
{
    // Otherwise retaking the same device could find our own lock held.
    release();
    Result result = Result::unavailable;
    m_handle = lock_device(port_name, result);
    return m_handle >= 0 ? Result::taken : result;
}

void DeviceLock::release()
{
    if (m_handle < 0)
        return;
    unlock_device(m_handle);
    m_handle = -1;
}
