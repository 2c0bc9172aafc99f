/*
 * Ties a FolderWatch to an observer: StartWatch passes the observer as refcon, and the static
 * callback turns it back into a virtual call.
 */
#include "base/ChangeObserver.h"

#include "platform/FolderWatch.h"

static_assert(ChangeObserver::kContentsChanged == Zorvanta::platform::FolderWatch::kContentsChanged);

ChangeObserver::ChangeObserver()
    : m_callback(&ChangeObserver::FNSubscriptionProc)
{
}

ChangeObserver::~ChangeObserver()
{
    StopWatch();
    m_callback = nullptr;
}

void ChangeObserver::StartWatch()
{
    StopWatch();
    Zorvanta::String path = GetObservedFolder();
    if (path.IsEmpty())
        return;
    // Appended as it stands, even after a trailing separator: the doubled "/" is harmless.
    path += "/User";
    auto watch = std::make_unique<Zorvanta::platform::FolderWatch>();
    if (!watch->Start(path.c_str(), m_callback, this))
        return;
    // Kept only once Start has succeeded, so a failed start leaves IsWatching false and the path
    // empty.
    m_subscription = std::move(watch);
    m_watchedPath = path;
}

void ChangeObserver::StopWatch()
{
    if (!m_subscription)
        return;
    m_subscription->Stop();
    m_subscription.reset();
    m_watchedPath.Empty();
}

bool ChangeObserver::IsWatching() const
{
    return m_subscription != nullptr;
}

void ChangeObserver::FNSubscriptionProc(unsigned message, void* refcon)
{
    // refcon must be the ChangeObserver pointer itself, as StartWatch passes it; the cast does not
    // adjust any other type.
    if (message == kContentsChanged && refcon)
        static_cast<ChangeObserver*>(refcon)->OnChangeFolderContents();
}
