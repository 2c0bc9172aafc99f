#pragma once
// ChangeObserver: base of an object that wants to hear when the contents of a folder
// change. The subclass names the folder; the watch is on its sub-folder "User" (only its
// direct entries), and bursts of changes arrive as one call of OnChangeFolderContents.
//
// Thread roles: StartWatch, StopWatch and destruction are [control], called by the owner
// one at a time. OnChangeFolderContents runs on a watcher thread of the observer's own
// and protects what it changes itself. StopWatch waits for a call under way to return:
// never call it while holding a lock that OnChangeFolderContents takes (from inside
// OnChangeFolderContents it returns at once).
//
// A subclass calls StopWatch() in its own destructor: by the time this base's destructor
// runs, the subclass part is gone and a call under way would reach a dead object.
//
// The virtual operations are in a fixed slot order: add new ones only at the end.

#include "base/String.h"

#include <memory>

namespace Zorvanta::platform {
class FolderWatch;
}

class ChangeObserver {
public:
    // The message that means the watched folder's contents changed.
    static constexpr unsigned kContentsChanged = 1;

    ChangeObserver();
    // Cancels an active watch.
    virtual ~ChangeObserver();
    ChangeObserver(const ChangeObserver&) = delete;
    ChangeObserver& operator=(const ChangeObserver&) = delete;

    // The folder to watch (a POSIX path), or an empty string for none.
    virtual Zorvanta::String GetObservedFolder() const = 0;
    // The watched folder's contents changed.
    virtual void OnChangeFolderContents() = 0;

    // Cancels an earlier watch, then watches GetObservedFolder() + "/User" unless the
    // folder is empty. A folder that cannot be watched (a missing one, say) leaves the
    // observer not watching; the caller is not told.
    void StartWatch();
    // Cancels the watch; once it returns no call is under way and none follows.
    void StopWatch();
    bool IsWatching() const;
    // The path watched now; empty when not watching.
    const Zorvanta::String& WatchedPath() const { return m_watchedPath; }

    // The notification entry: message kContentsChanged with a non-null refcon calls
    // OnChangeFolderContents on the observer refcon points to; anything else is ignored.
    static void FNSubscriptionProc(unsigned message, void* refcon);

private:
    std::unique_ptr<Zorvanta::platform::FolderWatch> m_subscription;
    void (*m_callback)(unsigned, void*);
    Zorvanta::String m_watchedPath;
};
