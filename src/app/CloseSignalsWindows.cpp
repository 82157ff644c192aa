// Windows: a program is asked to close through its window (WM_CLOSE from the
// task manager, taskkill or a logoff), which Qt turns into the close event
// the page flow already answers; there are no POSIX signals to watch.
#include "app/CloseSignals.h"

CloseSignals::CloseSignals(QObject *parent)
    : QObject(parent)
{
}

CloseSignals::~CloseSignals() = default;

void CloseSignals::take_pending()
{
}
