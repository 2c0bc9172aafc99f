#pragma once
// The pattern library in memory: PatternTree holds the library folder as a folder tree
// whose root is the folder itself, every sub-folder a style (FolderNode) and every ".mid"
// file a pattern (a leaf); a ".txt" file names its folder's description. Scans merge into
// the existing tree, so nodes that still exist keep their identity (and the references
// the editor holds on them).
//
// Readers and scans
// -----------------
// Scans run under the tree lock: SetRoot, update, updateAndNotify, and the folder-change
// notification (which arrives on the watcher's thread). Readers walk the nodes under the
// same lock: a Reader held for the walk keeps every scan out, and a node kept beyond the
// walk is held by a reference (keepRef / release, or a Zorvanta::Pattern) so that a
// rescan that drops it from the tree does not free it. The notify procedure runs after
// the lock is released, on the thread that scanned.
//
// Thread roles: everything is [control]; OnChangeFolderContents runs on the watcher's
// thread. Nothing here is for the audio thread.

#include "base/ChangeObserver.h"
#include "base/CriticalSection.h"
#include "base/DirectoryTrees.h"
#include "base/String.h"

namespace looper {
// The least a leaf's extension must be, in any letter case.
bool HasSuffixNoCase(const Zorvanta::String& name, const char* suffix);
} // namespace looper

// One folder of the library; a scan fills it from the disk.
class FolderNode : public Zorvanta::DirectoryTrees::Tree {
public:
    FolderNode(Zorvanta::String name, Zorvanta::DirectoryTrees::Tree* parent);

    Zorvanta::String GetDescriptionNoPath() override { return mDescription; }
    void SetDescription(Zorvanta::String description) override { mDescription = description; }
    // Rescans this folder and everything below it, keeping the nodes that still exist.
    void MakeNode() override;

private:
    template <class T>
    void Merge(FolderNode& listing);

    Zorvanta::String mDescription;
};

class PatternTree : public ChangeObserver {
public:
    using NotifyProc = void (*)(PatternTree*);

    // Holds the tree lock for a walk over the nodes.
    class Reader {
    public:
        explicit Reader(const PatternTree& tree) : m_hold(tree.mLock) {}

    private:
        Zorvanta::CriticalSectionLock m_hold;
    };

    PatternTree();
    ~PatternTree() override;

    // The folder's path as the root's name; nothing when it is the current root already.
    // Scans at once.
    void SetRoot(const char* path);
    Zorvanta::String GetRoot() const;
    Zorvanta::String GetObservedFolder() const override { return GetRoot(); }
    // The root node, or null; walk it under a Reader.
    FolderNode* Root() const { return mRoot; }

    void update();
    virtual void updateAndNotify();
    void OnChangeFolderContents() override;
    // A caller brackets its own writes into the library folder with these, so they do
    // not come back as change notifications.
    virtual void beginUpdate();
    virtual void endUpdate();
    void setNotifyProc(NotifyProc procedure);
    // Watching the folder's "User" sub-folder for changes, off until asked for.
    void setWatching(bool on);
    bool isWatching() const { return mWatching; }
    void listenerDestroyed() { setWatching(false); }

    // An iterator over the leaves of the folder that the "\\"-separated path reaches.
    virtual Zorvanta::DirectoryTrees::LeafIterator FindNode(Zorvanta::String path);
    bool IsReadOnlyNode(const char* path) const;
    // The root's name as UInt32 length and bytes, or UInt32 0 without a root.
    void SaveRoot(Zorvanta::OutputStream& out) const;

    // [any] Trees alive in the process, for diagnostics.
    static int LiveCount();

private:
    void rescan(bool notify);

    FolderNode* mRoot = nullptr;
    bool mWatching = false;
    NotifyProc mNotify = nullptr;
    mutable Zorvanta::CriticalSection mLock;
};
