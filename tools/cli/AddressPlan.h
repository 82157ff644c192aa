#pragma once

#include "iomodule/ServiceLog.h"

#include <QHash>
#include <QStringList>

class ConfigJob;

// The addresses --ip-from gives the ports of a config job, checked before
// anything is sent, and the entries of ports that fell out while the masks
// were read (nothing more is tried on them).
class AddressPlan
{
public:
    QStringList addresses;  // one for each port; empty texts without --ip-from
    QHash<int, ServiceLogEntry> failed;

    // False with an error printed when the range passes .254 or leaves an
    // adapter's subnet. `jobs` bounds the ports read at once (0: all).
    bool make(const QStringList &ports, const ConfigJob &job, int jobs);

private:
    // The mask each adapter will have: the one --mask or the saved
    // configuration gives, else the adapter's own, read from all at once.
    QStringList masks_of(const QStringList &ports, const ConfigJob &job, int jobs);
};
