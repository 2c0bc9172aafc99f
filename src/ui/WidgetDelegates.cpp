/*
 * Starts and stops a pane's periodic call and disposes of panes; Stop needs a host reaching the
 * same root as Start's, because no host is remembered.
 */
#include "ui/WidgetDelegates.h"

#include "ui/Pane.h"

namespace Zorvanta {

void PaneTimer::Start(Pane& host, unsigned interval)
{
    if (!mCall)
        return;
    Stop(host);
    host.StartPeriodic(mCall.get(), interval);
    mRunning = true;
}

void PaneTimer::Stop(Pane& host)
{
    if (!mCall || !mRunning)
        return;
    host.StopPeriodic(mCall.get());
    mRunning = false;
}

void DestroyAndDelete(Pane* pane)
{
    if (!pane)
        return;
    pane->Destroy();
    delete pane;
}

} // namespace Zorvanta
