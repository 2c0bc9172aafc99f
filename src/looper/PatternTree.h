#pragma once
// The pattern library in memory: PatternTree holds the library folder as a folder tree
// whose root is the folder itself, every sub-folder a style (FolderNode) and every ".mid"
// file a pattern (a leaf); a ".txt" file names its folder's description. Scans merge into
// the existing tree, so nodes that still exist keep their identity (and the references
// the editor holds on them).
//
// A folder can be compiled into one volume file: the 29-byte signature (the 28 characters
// "Zorvanta Tovelbrackin Volume" and 0x1A), then the folder's body: for each leaf in name
// order UInt32 name length, the name, UInt32 content size and the content; UInt32 0; for
// each sub-folder UInt32 name length, the name and its body; UInt32 0 (little-endian).
// A VolumeNode reads one back as read-only nodes whose pattern bytes are held in memory.
// The reader trusts nothing: names and contents must fit in what is left of the file,
// folders nest at most config::kMaxVolumeDepth deep, and a body that breaks any rule reads as an
// empty volume.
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
#include "looper/Pattern.h"

#include <vector>

namespace looper {
// The volume file's signature.
extern const char kVolumeSignature[29];
// Writes the signature and folder's body into a new file at path (an existing one is
// replaced); false when the file cannot be written.
bool WriteVolume(Zorvanta::DirectoryTrees::Tree& folder, const char* path);
} // namespace looper

// One folder of the library; a scan fills it from the disk.
class FolderNode : public Zorvanta::DirectoryTrees::Tree {
public:
    FolderNode(Zorvanta::String name, Zorvanta::DirectoryTrees::Tree* parent);

    Zorvanta::String GetDescriptionNoPath() override { return mDescription; }
    void SetDescription(Zorvanta::String description) override { mDescription = description; }
    // Rescans this folder and everything below it, keeping the nodes that still exist.
    void MakeNode() override;
    bool WriteVolumeTo(const char* path) { return looper::WriteVolume(*this, path); }

private:
    template <class T>
    void Merge(FolderNode& listing);

    Zorvanta::String mDescription;
};

// A folder read from a volume: read-only, and so is everything below it.
class FileBaseNode : public Zorvanta::DirectoryTrees::Tree {
public:
    FileBaseNode(Zorvanta::String name, Zorvanta::DirectoryTrees::Tree* parent);
    // Reads a body into this folder; false when it is malformed (what was read stays, for
    // the caller to drop).
    virtual bool ReadFrom(Zorvanta::InputStream& in, int depth = 0);
};

// A volume file as a branch of the library: its path is its parent's path and its name,
// a file rather than a folder. Scanning reads the file.
class VolumeNode : public FileBaseNode {
public:
    VolumeNode(Zorvanta::String name, Zorvanta::DirectoryTrees::Tree* parent);

    void FullPath(Zorvanta::String& path) const override;
    size_t FullPathSize() const override;
    char* AppendFullPath(char* buffer) const override;
    // Drops what it held and reads the file again; a missing file, a wrong signature or a
    // malformed body leave it empty.
    void MakeNode() override;
};

// A pattern stored in a volume, its bytes in memory.
class InFileTerminalNode : public Zorvanta::DirectoryTrees::Leaf {
public:
    InFileTerminalNode(Zorvanta::String name, Zorvanta::DirectoryTrees::Tree* parent);

    // UInt32 size and the bytes; false when they are not all in the stream.
    bool ReadFrom(Zorvanta::InputStream& in);
    void WriteTo(Zorvanta::OutputStream& out) override;
    // A stream over the stored bytes that reports its end; it keeps the node alive.
    Zorvanta::Ref<Zorvanta::DirectoryTrees::InStream> GetInput() override;

    const std::vector<unsigned char>& bytes() const { return mBytes; }

private:
    class Stream;
    std::vector<unsigned char> mBytes;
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
    // The folder that folderPath reaches, written as a volume file at volumePath.
    bool CompileToVolume(const char* folderPath, const char* volumePath);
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

namespace Zorvanta {

// Walks the patterns of a tree depth first (a folder's own patterns before its styles).
// Use it under the tree's Reader; the Pattern it gives may be kept beyond.
class PatternIterator {
public:
    explicit PatternIterator(DirectoryTrees::LeafIterator leaves) : mLeaves(leaves) {}
    explicit PatternIterator(DirectoryTrees::Tree* root) : mLeaves(root) {}

    bool IsValid() const { return mLeaves.Current() != nullptr; }
    Pattern operator*() const { return Pattern(mLeaves.Current()); }
    DirectoryTrees::Leaf* Current() const { return mLeaves.Current(); }
    PatternIterator& operator++()
    {
        mLeaves.Next();
        return *this;
    }

private:
    DirectoryTrees::LeafIterator mLeaves;
};

} // namespace Zorvanta
