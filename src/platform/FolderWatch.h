#pragma once
// Watches the entries of one folder (not its sub-folders) with inotify, on a thread of its
// own, and calls back once a burst of changes has settled.
//
// Changes are files or folders created, deleted, moved in or out, files closed after
// writing, and the folder itself deleted. A burst ends when the folder has been quiet for
// kQuietMs, or at the latest kLongestDelayMs after its first change, so steady activity
// still reports about once a second.
//
// Thread roles: Start, Stop and the destructor are [control] and belong to the owner, one
// at a time. The callback runs on the watcher thread. Stop waits for a call under way to
// return, so the owner must not hold, while it stops, a lock that the callback takes;
// called from inside the callback, Stop returns at once and no call follows that one.

#include <memory>

namespace Zorvanta::platform {

class FolderWatch {
public:
    // The message the callback receives: the folder's entries changed.
    static constexpr unsigned kContentsChanged = 1;
    static constexpr int kQuietMs = 100;
    static constexpr int kLongestDelayMs = 1000;

    using Callback = void (*)(unsigned message, void* context);

    FolderWatch();
    // Stops.
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Stops an earlier watch, then watches folder. False, and nothing watched, when the
    // folder does not exist, is not a folder or cannot be watched.
    bool Start(const char* folder, Callback callback, void* context);
    // Ends the watch. Once it returns no call is running and none will follow. Nothing
    // when not watching.
    void Stop();
    bool IsWatching() const { return m_state != nullptr; }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Zorvanta::platform
