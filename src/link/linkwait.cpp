/*
 * Handles pending events without waiting for more; user input stays queued.
 */
#include "linkwait.h"

#include <QCoreApplication>

namespace LinkWait {

void eventPass()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace LinkWait
