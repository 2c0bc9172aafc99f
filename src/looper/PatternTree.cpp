/*
 * Scans a library folder into a tree of nodes, and reads and writes such a tree as a single volume
 * file. A disk scan builds a throwaway listing of one folder and merges it into the nodes already
 * there, while a volume scan empties its node and parses the file again. PatternTree runs its
 * scans and lookups under mLock, and its own updates stop the folder watch before they take that
 * lock. Volume bodies are read recursively, and the first malformed entry ends the whole read.
 */
#include "looper/PatternTree.h"

#include "base/File.h"
#include "looper/Config.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

using Zorvanta::String;
using Zorvanta::DirectoryTrees::Leaf;
using Zorvanta::DirectoryTrees::Tree;

namespace {

constexpr size_t kMaxNameBytes = looper::config::kMaxNameBytes;

// Names are used as UTF-8 bytes; one that is not valid UTF-8 is skipped like a name the
// file system cannot represent.
bool IsValidUtf8(const char* s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        int follow = 0;
        unsigned min = 0;
        unsigned cp = *p;
        if (cp < 0x80) {
            ++p;
            continue;
        }
        // The lead byte gives the number of bytes that follow, and min is the smallest code point
        // that needs that length. C3 A9 gives (3 << 6) | 0x29 = 0xE9, which is at least 0x80 and
        // passes; C0 80 gives 0 and is refused as overlong.
        if ((cp & 0xE0) == 0xC0)
            follow = 1, cp &= 0x1F, min = 0x80;
        else if ((cp & 0xF0) == 0xE0)
            follow = 2, cp &= 0x0F, min = 0x800;
        else if ((cp & 0xF8) == 0xF0)
            follow = 3, cp &= 0x07, min = 0x10000;
        else
            return false;
        ++p;
        for (int i = 0; i < follow; ++i, ++p) {
            // The terminating zero is not a continuation byte either, so a sequence cut short by
            // the end of the string fails here and p never runs past it.
            if ((*p & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
    }
    return true;
}

// The extension from the last ".", compared in any letter case.
bool HasExtension(const char* name, const char* extension)
{
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, extension) == 0;
}

} // namespace

FolderNode::FolderNode(String name, Tree* parent) : Tree(std::move(name), parent) {}

// Walks two lists in step, which works only while both are sorted in CompareName order. With A, C
// in this folder and B, C in the listing, A is released, B moves in before C, and the existing C
// stays while its fresh twin is left in the listing.
template <class T>
void FolderNode::Merge(FolderNode& listing)
{
    constexpr bool leaves = std::is_same_v<T, Leaf>;
    auto first = [](Tree& t) -> T* {
        if constexpr (leaves)
            return t.FirstLeaf();
        else
            return t.FirstTree();
    };
    auto next = [](T* n) { return static_cast<T*>(n->NextNode()); };
    auto take = [](Tree& t, T*& at) -> T* {
        if constexpr (leaves)
            return t.RemoveLeaf(at);
        else
            return t.RemoveTree(at);
    };
    auto put = [](Tree& t, T*& at, T* node) {
        if constexpr (leaves)
            return t.InsertLeaf(at, node);
        else
            return t.InsertTree(at, node);
    };

    T* mine = first(*this);
    T* fresh = first(listing);
    while (mine || fresh) {
        const int order = (mine && fresh) ? mine->CompareName(fresh) : (mine ? -1 : 1);
        if (order < 0) {
            // The loop does not advance mine here; it relies on the removal moving mine, passed by
            // reference, to the following node before this one is released.
            take(*this, mine)->release(); // gone from the disk
        } else if (order > 0) {
            T* added = take(listing, fresh);
            // Insertion goes before mine, or at the end when mine is null, and must leave mine on
            // the new node, since next(mine) then steps to the node compared next. A refused node
            // belongs to nobody and is released.
            if (put(*this, mine, added))
                mine = next(mine);
            else
                added->release();
        } else {
            mine = next(mine); // still there: the existing node stays
            fresh = next(fresh);
        }
    }
}

void FolderNode::MakeNode()
{
    // The listing is only a container: its nodes get this folder as their parent, so they already
    // have the right one when Merge moves them over. If the folder cannot be opened, the listing
    // stays empty and the merge drops every node held so far.
    auto* listing = new FolderNode(String(), nullptr);
    String path;
    FullPath(path);
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            // Skipping a leading dot keeps out "." and "..", which would otherwise become
            // sub-folders of themselves. The length limit is the one ReadEntry applies to names in
            // a volume.
            if (name[0] == '\0' || name[0] == '.' || std::strlen(name) > kMaxNameBytes || !IsValidUtf8(name))
                continue;
            struct stat st;
            // stat follows symbolic links, so a link to a folder counts as a folder and a dangling
            // link is skipped.
            if (stat((path + name).c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                // The new node is empty; the sub-folder's contents are not read in this loop. If
                // the folder is already known, Merge keeps the old node and this one goes with the
                // listing.
                auto* style = new FolderNode(String(name), this);
                if (!listing->AddTree(style))
                    style->release();
            } else if (HasExtension(name, ".mid")) {
                auto* leaf = new Leaf(String(name), this);
                if (!listing->AddLeaf(leaf))
                    leaf->release();
            } else if (HasExtension(name, ".txt")) {
                // With several ".txt" files, the one readdir returns last wins.
                listing->SetDescription(String(name));
            }
        }
        closedir(dir);
    }
    Merge<Leaf>(*listing);
    Merge<Tree>(*listing);
    // Copied even when empty, so removing the ".txt" file also clears the description.
    SetDescription(listing->GetDescriptionNoPath());
    listing->release();
    Tree::MakeNode();
}

namespace {
std::atomic<int> gLiveTrees{0};
}

int PatternTree::LiveCount()
{
    return gLiveTrees.load();
}

PatternTree::PatternTree()
{
    ++gLiveTrees;
}

PatternTree::~PatternTree()
{
    --gLiveTrees;
    // The watch ends before the root is released, because a notification rescans through mRoot.
    StopWatch();
    if (mRoot)
        mRoot->release();
}

void PatternTree::SetRoot(const char* path)
{
    const String wanted(path ? path : "");
    {
        Zorvanta::CriticalSectionLock hold(mLock);
        // The same path again does not rescan; update does that.
        if (mRoot && mRoot->Name() == wanted)
            return;
    }
    // The watch is stopped outside the lock: a notification under way takes it.
    if (mWatching)
        StopWatch();
    {
        Zorvanta::CriticalSectionLock hold(mLock);
        if (mRoot)
            mRoot->release();
        mRoot = new FolderNode(wanted, nullptr);
        // The first scan runs under the same lock that installs the root, so no reader holding the
        // lock meets a root that has not been scanned.
        mRoot->MakeNode();
    }
    // Restarted only now, when GetObservedFolder already returns the new root.
    if (mWatching)
        StartWatch();
}

String PatternTree::GetRoot() const
{
    Zorvanta::CriticalSectionLock hold(mLock);
    return mRoot ? mRoot->Name() : String();
}

void PatternTree::rescan(bool notify)
{
    NotifyProc procedure = nullptr;
    {
        Zorvanta::CriticalSectionLock hold(mLock);
        if (mRoot)
            mRoot->MakeNode();
        // Copied under the lock and called after it is released, so the procedure may take the
        // lock itself, for example through a Reader.
        procedure = mNotify;
    }
    if (notify && procedure)
        procedure(this);
}

void PatternTree::update()
{
    if (mWatching)
        StopWatch();
    rescan(false);
    if (mWatching)
        StartWatch();
}

void PatternTree::updateAndNotify()
{
    // The scan inside update is silent; the procedure is called below, once the watch runs again,
    // rather than in the middle of the update.
    update();
    NotifyProc procedure = nullptr;
    {
        Zorvanta::CriticalSectionLock hold(mLock);
        procedure = mNotify;
    }
    if (procedure)
        procedure(this);
}

void PatternTree::OnChangeFolderContents()
{
    rescan(true);
}

void PatternTree::beginUpdate()
{
    // mWatching stays true while the watch is paused, which is how endUpdate knows to start it
    // again. Neither call scans, so what was written in between needs an update to show up.
    if (mWatching)
        StopWatch();
}

void PatternTree::endUpdate()
{
    if (mWatching)
        StartWatch();
}

void PatternTree::setNotifyProc(NotifyProc procedure)
{
    Zorvanta::CriticalSectionLock hold(mLock);
    // Null turns notification off. A scan that has already copied the old procedure may still call
    // it once after this returns.
    mNotify = procedure;
}

void PatternTree::setWatching(bool on)
{
    if (on == mWatching)
        return;
    mWatching = on;
    if (on)
        StartWatch();
    else
        StopWatch();
}

Zorvanta::DirectoryTrees::LeafIterator PatternTree::FindNode(String path)
{
    Zorvanta::CriticalSectionLock hold(mLock);
    // The lock covers only the lookup, so the caller needs a Reader of its own to walk the
    // iterator.
    return Zorvanta::DirectoryTrees::LeafIterator(mRoot ? mRoot->FindTree(path) : nullptr);
}

bool PatternTree::IsReadOnlyNode(const char* path) const
{
    Zorvanta::CriticalSectionLock hold(mLock);
    if (!mRoot || !path)
        return false;
    const String key(path);
    if (Leaf* leaf = mRoot->FindLeaf(key))
        return leaf->IsReadOnly();
    return mRoot->FindTree(key)->IsReadOnly();
}

void PatternTree::SaveRoot(Zorvanta::OutputStream& out) const
{
    Zorvanta::CriticalSectionLock hold(mLock);
    if (!mRoot) {
        out.WriteUInt32(0);
        return;
    }
    const String& name = mRoot->Name();
    out.WriteUInt32(static_cast<uint32_t>(name.GetLength()));
    out.Write(name.c_str(), static_cast<size_t>(name.GetLength()));
}

bool PatternTree::CompileToVolume(const char* folderPath, const char* volumePath)
{
    Zorvanta::CriticalSectionLock hold(mLock);
    if (!mRoot || !folderPath || !volumePath)
        return false;
    return looper::WriteVolume(*mRoot->FindTree(String(folderPath)), volumePath);
}

// ---------------------------------------------------------------------------------------
// Volume files

namespace looper {

// There is no terminating zero, so sizeof is exactly the 29 bytes written and compared.
const char kVolumeSignature[29] = {'Z', 'o', 'r', 'v', 'a', 'n', 't', 'a', ' ', 'T', 'o', 'v', 'e', 'l', 'b', 'r', 'a',
    'c', 'k', 'i', 'n', ' ', 'V', 'o', 'l', 'u', 'm', 'e', 0x1A};

bool WriteVolume(Tree& folder, const char* path)
{
    if (!path)
        return false;
    Zorvanta::File file(path, Zorvanta::File::kAccessWrite, Zorvanta::File::kCreateAlways);
    if (!file.isOK())
        return false;
    Zorvanta::SimpleStream<Zorvanta::File> out(file);
    if (out.Write(kVolumeSignature, sizeof kVolumeSignature) != sizeof kVolumeSignature)
        return false;
    folder.WriteTo(out);
    return true;
}

} // namespace looper

namespace {

enum class Entry { Name, End, Damaged };

// The next entry of a list: its name, the list's end (a 0 length), or damage (a length
// that cannot be read, or a name longer than allowed or than what the file still holds).
Entry ReadEntry(Zorvanta::InputStream& in, String& name)
{
    uint32_t n = 0;
    if (!in.Read(n))
        return Entry::Damaged;
    if (n == 0)
        return Entry::End;
    // The limit is tested before anything is read, so n always fits the buffer below.
    if (n > kMaxNameBytes || !in.CheckLength(n))
        return Entry::Damaged;
    char buffer[kMaxNameBytes + 1];
    if (in.Read(buffer, n) != n)
        return Entry::Damaged;
    name = String(buffer, static_cast<int>(n));
    return Entry::Name;
}

// Drops every leaf and branch of a tree.
void Empty(Tree& tree)
{
    // The removal takes its argument by reference and may change it, so the pointer it returns is
    // the one released.
    while (Leaf* leaf = tree.FirstLeaf())
        tree.RemoveLeaf(leaf)->release();
    while (Tree* branch = tree.FirstTree())
        tree.RemoveTree(branch)->release();
}

} // namespace

FileBaseNode::FileBaseNode(String name, Tree* parent) : Tree(std::move(name), parent)
{
    SetFlags(Flags() | kReadOnly);
}

bool FileBaseNode::ReadFrom(Zorvanta::InputStream& in, int depth)
{
    // Each folder level is one recursive call, so this also bounds the stack a file can use. The
    // outermost body has depth 0.
    if (depth > looper::config::kMaxVolumeDepth)
        return false;
    String name;
    for (Entry e; (e = ReadEntry(in, name)) != Entry::End;) {
        if (e == Entry::Damaged)
            return false;
        auto* leaf = new InFileTerminalNode(name, this);
        // The content is read before AddLeaf decides, so a refused leaf still leaves the stream at
        // the next entry.
        if (!leaf->ReadFrom(in)) {
            leaf->release();
            return false;
        }
        if (!AddLeaf(leaf))
            leaf->release(); // a name that may not stand here, or a repeat
    }
    for (Entry e; (e = ReadEntry(in, name)) != Entry::End;) {
        if (e == Entry::Damaged)
            return false;
        auto* branch = new FileBaseNode(name, this);
        // The whole body is read before the branch is attached, so a damaged branch never enters
        // the tree and a refused one does not upset the reading position.
        const bool ok = branch->ReadFrom(in, depth + 1);
        if (!ok || !AddTree(branch))
            branch->release();
        if (!ok)
            return false;
    }
    return true;
}

VolumeNode::VolumeNode(String name, Tree* parent) : FileBaseNode(std::move(name), parent) {}

void VolumeNode::FullPath(String& path) const
{
    path = FullName();
}

size_t VolumeNode::FullPathSize() const
{
    return static_cast<size_t>(FullName().GetLength());
}

char* VolumeNode::AppendFullPath(char* buffer) const
{
    // The copy includes the terminating zero, which FullPathSize does not count, so the buffer
    // needs one byte more than that size. The result points at the zero, ready for further
    // appending.
    const String path = FullName();
    std::memcpy(buffer, path.c_str(), static_cast<size_t>(path.GetLength()) + 1);
    return buffer + path.GetLength();
}

void VolumeNode::MakeNode()
{
    // Emptied before any check, so each early return leaves an empty node. Nothing is merged:
    // every scan makes new nodes, even for names that were there before.
    Empty(*this);
    if (!IsConfined())
        return;
    Zorvanta::DirectoryTrees::FileInStream in(FullName().c_str());
    char signature[sizeof looper::kVolumeSignature];
    if (!in.IsOpen() || in.Read(signature, sizeof signature) != sizeof signature
        || std::memcmp(signature, looper::kVolumeSignature, sizeof signature) != 0)
        return;
    if (!ReadFrom(in))
        Empty(*this); // a damaged volume is an empty one
}

// Reads the stored bytes; holds the node for as long as it lives.
class InFileTerminalNode::Stream : public Zorvanta::Object, public Zorvanta::DirectoryTrees::InStream {
public:
    using InStream::Read;

    // Paired with the release in the destructor; without it a rescan could free the bytes while
    // they are being read.
    explicit Stream(InFileTerminalNode& node) : m_node(node) { m_node.keepRef(); }
    ~Stream() override { m_node.release(); }

    bool IsEOF() override { return m_pos >= m_node.mBytes.size(); }
    size_t Read(void* data, size_t count) override
    {
        // Clamping to what is left keeps m_pos within the size, so the subtraction cannot wrap
        // while the bytes stay unchanged. With 10 bytes and m_pos at 8, a request for 4 copies 2,
        // and the next one returns 0.
        const size_t n = std::min(count, m_node.mBytes.size() - m_pos);
        if (n > 0)
            std::memcpy(data, m_node.mBytes.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    size_t Remaining() override { return m_node.mBytes.size() - m_pos; }
    // Both counting calls go to Object, so references taken through either base share one count.
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }

private:
    InFileTerminalNode& m_node;
    size_t m_pos = 0;
};

InFileTerminalNode::InFileTerminalNode(String name, Tree* parent) : Leaf(std::move(name), parent)
{
    SetFlags(Flags() | kReadOnly);
}

bool InFileTerminalNode::ReadFrom(Zorvanta::InputStream& in)
{
    uint32_t size = 0;
    if (!in.Read(size))
        return false;
    mBytes.clear();
    if (size == 0)
        return true;
    // Checked before the resize, so a false size in a damaged file does not cause a huge
    // allocation.
    if (!in.CheckLength(size))
        return false;
    mBytes.resize(size);
    return in.Read(mBytes.data(), size) == size;
}

void InFileTerminalNode::WriteTo(Zorvanta::OutputStream& out)
{
    // Mirrors ReadFrom: an empty pattern is just a zero size.
    out.WriteUInt32(static_cast<uint32_t>(mBytes.size()));
    if (!mBytes.empty())
        out.Write(mBytes.data(), mBytes.size());
}

Zorvanta::Ref<Zorvanta::DirectoryTrees::InStream> InFileTerminalNode::GetInput()
{
    // Every call makes a stream with its own position, so several readers do not disturb each
    // other.
    return Zorvanta::Ref<Zorvanta::DirectoryTrees::InStream>(new Stream(*this));
}
