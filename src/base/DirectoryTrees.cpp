/*
 * Keeps a folder hierarchy in memory as reference-counted nodes, each branch holding one linked
 * list of leaves and another of sub-branches. Insertion hands the node's reference to the branch
 * and sets its parent pointer; disk paths, backslash-separated keys and the confinement check are
 * worked out by climbing those pointers. Through the same nodes, entries can be renamed or removed
 * on disk and contents written to a stream. The iterator visits a branch's own leaves before its
 * sub-branches, and the recursive index functions count in that same order, so the two must change
 * together.
 */
#include "base/DirectoryTrees.h"

#include "base/Assert.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace Zorvanta::DirectoryTrees {

namespace {

constexpr size_t kCopyPiece = 1024;

} // namespace

// ---------------------------------------------------------------------------------------
// Node

Node::Node(String name, Tree* parent)
    : m_parent(parent)
    , m_name(std::move(name))
{
}

Node::~Node() = default;

void Node::WriteTo(OutputStream&)
{
}

// Renames on disk first and updates m_name only when that succeeds, so a failed rename leaves the
// node matching its entry. Refusals are silent; a caller sees them only by checking the name
// afterwards.
void Node::Rename(String newName)
{
    // A root is named by its folder's path; it has no sibling to be renamed to.
    if (IsReadOnly() || !m_parent || !IsConfined())
        return;
    newName.TrimLeft();
    newName.TrimRight();
    if (!IsValidName(newName) || newName == m_name)
        return;
    String folder;
    m_parent->FullPath(folder);
    // Never over an existing entry: that would lose its file and leave two nodes of one
    // name in the tree.
    if (platform::RenameNoReplace((folder + m_name).c_str(), (folder + newName).c_str()) == 0)
        m_name = newName;
}

void Node::Remove()
{
    if (IsReadOnly() || !IsConfined())
        return;
    std::remove(FullName().c_str());
}

String Node::GetDescription()
{
    String own = GetDescriptionNoPath();
    if (!m_parent || own.IsEmpty())
        return own;
    String path;
    m_parent->FullPath(path);
    return path + m_name + "/" + own;
}

String Node::GetDescriptionNoPath()
{
    return String();
}

void Node::SetDescription(String)
{
}

String Node::FullName() const
{
    if (!m_parent)
        return m_name;
    String path;
    m_parent->FullPath(path);
    return path + m_name;
}

// Builds the key that FindLeaf and FindTree take, relative to ancestor and without the root's
// name: a leaf f.txt in branch b of branch a gives a\b\f.txt when ancestor is the root.
String Node::PathName(const Tree* ancestor) const
{
    if (this == ancestor)
        return String();
    String key = m_parent ? m_parent->Path(ancestor) : String();
    return key + m_name;
}

int Node::CompareName(const Node* otherNode) const
{
    ZV_ASSERT(otherNode != 0);
    return m_name.View().compare(otherNode->m_name.View());
}

// Links two nodes in both directions after cutting the old neighbours' pointers back to them, so
// no third node still points at either. The parent's first and last pointers are not touched here.
void Node::SetNext(Node* next)
{
    if (m_next && m_next->m_prev == this)
        m_next->m_prev = nullptr;
    if (next) {
        if (next->m_prev && next->m_prev->m_next == next)
            next->m_prev->m_next = nullptr;
        next->m_prev = this;
    }
    m_next = next;
}

int32_t Node::keepRef() noexcept
{
    return m_refs.fetch_add(1, std::memory_order_acq_rel) + 1;
}

// The call that drops the count to zero deletes the node, so a caller must not use its pointer
// after giving up its own reference.
int32_t Node::release() noexcept
{
    const int32_t refs = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    ZV_ASSERT(refs >= 0);
    if (refs == 0)
        delete this;
    return refs;
}

bool Node::IsValidName(const String& name)
{
    const std::string_view v = name.View();
    if (v.empty() || v == "." || v == "..")
        return false;
    // The explicit length 3 puts the terminating zero byte into the searched set; without it the
    // view would stop after the backslash. Barring both slashes also keeps disk paths and
    // backslash keys unambiguous.
    return v.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Checks every name from this node up to, but not including, the root, whose name is a whole path
// and may contain slashes. Disk operations ask this first, so a name such as ".." cannot lead them
// out of the root's folder.
bool Node::IsConfined() const
{
    for (const Node* n = this; n->m_parent; n = n->m_parent)
        if (!IsValidName(n->m_name))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// FileInStream

FileInStream::FileInStream(const char* path)
{
    platform::EntryStatus status;
    // A folder opens as a stream on this system but reads nothing; take it as missing.
    if (path && platform::GetEntryStatus(path, &status) == 0 && !status.folder
        && m_file.open(path, File::kAccessRead))
        m_length = m_file.length();
}

size_t FileInStream::Read(void* data, size_t count)
{
    const size_t n = m_file.read(data, count);
    m_read += n;
    return n;
}

// A file that grew after opening can push m_read past m_length; the comparison then yields 0
// instead of letting the unsigned subtraction wrap.
size_t FileInStream::Remaining()
{
    return m_read < m_length ? static_cast<size_t>(m_length - m_read) : 0;
}

// ---------------------------------------------------------------------------------------
// Leaf

Leaf::Leaf(String name, Tree* parent)
    : Node(std::move(name), parent)
{
}

void Leaf::WriteTo(OutputStream& out)
{
    Ref<FileInStream> in;
    if (IsConfined())
        in = new FileInStream(FullName().c_str());
    // An unconfined leaf has no stream and gets length 0, so the copy loop, which uses the stream
    // unchecked, does not run for it.
    uint64_t length = in ? in->Remaining() : 0;
    // A length the body cannot hold is written as an unreadable file.
    if (length > UINT32_MAX)
        length = 0;
    out.WriteUInt32(static_cast<uint32_t>(length));
    // Exactly the announced length, whatever happens to the file meanwhile: a file that
    // shrinks is padded with zeros, one that grows is cut, so the body stays readable.
    char piece[kCopyPiece];
    // A length of 2500 goes out as pieces of 1024, 1024 and 452 bytes.
    for (uint64_t left = length; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, kCopyPiece));
        size_t got = in->Read(piece, want);
        if (got < want)
            std::memset(piece + got, 0, want - got);
        out.Write(piece, want);
        left -= want;
    }
}

// A null path makes the stream open nothing, so callers get a stream object with nothing remaining
// rather than a null reference.
Ref<InStream> Leaf::GetInput()
{
    return Ref<InStream>(new FileInStream(IsConfined() ? FullName().c_str() : nullptr));
}

// ---------------------------------------------------------------------------------------
// Tree

Tree::Tree(String name, Tree* parent)
    : Node(std::move(name), parent)
{
    m_flags |= kBranch;
}

Tree::~Tree()
{
    ReleaseAll(m_firstLeaf);
    ReleaseAll(m_firstTree);
}

// Gives up the one reference the tree took over for each child at insertion. The successor is
// fetched first, because release may delete the node.
void Tree::ReleaseAll(Node* first)
{
    for (Node* n = first; n;) {
        Node* next = n->m_next;
        // A child that someone else still holds must not point into a dead tree.
        n->m_next = n->m_prev = nullptr;
        n->m_parent = nullptr;
        n->release();
        n = next;
    }
}

// Writes each leaf as name length, name and body, then a zero, then each sub-branch as name
// length, name and its own nested block, then another zero. Zero can serve as the end mark because
// insertion and renaming refuse empty names. This tree's own name is left for the caller to write.
void Tree::WriteTo(OutputStream& out)
{
    for (Leaf* leaf = m_firstLeaf; leaf; leaf = NextLeaf(leaf)) {
        out.WriteUInt32(static_cast<uint32_t>(leaf->Name().GetLength()));
        out.Write(leaf->Name().c_str(), static_cast<size_t>(leaf->Name().GetLength()));
        leaf->WriteTo(out);
    }
    out.WriteUInt32(0);
    for (Tree* tree = m_firstTree; tree; tree = NextTree(tree)) {
        out.WriteUInt32(static_cast<uint32_t>(tree->Name().GetLength()));
        out.Write(tree->Name().c_str(), static_cast<size_t>(tree->Name().GetLength()));
        tree->WriteTo(out);
    }
    out.WriteUInt32(0);
}

// Deletes from disk the entries known to the tree, children first, since a folder must be empty to
// be removed. Files the tree does not list therefore keep their folder in place. The nodes
// themselves stay linked.
void Tree::Remove()
{
    if (IsReadOnly() || !IsConfined())
        return;
    // A branch that is a link to a folder goes as a link, as rm -r removes one: the
    // folder it points to may lie outside the library and belong to anyone.
    struct stat entry;
    if (::lstat(FullName().c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        ::unlink(FullName().c_str());
        return;
    }
    for (Leaf* leaf = m_firstLeaf; leaf; leaf = NextLeaf(leaf))
        leaf->Remove();
    for (Tree* tree = m_firstTree; tree; tree = NextTree(tree))
        tree->Remove();
    Node::Remove();
}

String Tree::Path(const Tree* ancestor) const
{
    if (this == ancestor || !m_parent)
        return String();
    return PathName(ancestor) + "\\";
}

// Recurses to the root, which clears the buffer, then each level appends its name and a slash on
// the way back: root /lib with branch a gives /lib/a/.
void Tree::FullPath(String& path) const
{
    if (m_parent)
        m_parent->FullPath(path);
    else
        path.Empty();
    path += m_name;
    path += '/';
}

// Counts the trailing slash but not the terminating zero, so /lib/a/ gives 7 and a buffer for
// AppendFullPath needs 8 bytes.
size_t Tree::FullPathSize() const
{
    return (m_parent ? m_parent->FullPathSize() : 0) + static_cast<size_t>(m_name.GetLength()) + 1;
}

// Returns the address of the terminating zero, which lets each level overwrite its parent's
// terminator with its own name.
char* Tree::AppendFullPath(char* buffer) const
{
    char* p = m_parent ? m_parent->AppendFullPath(buffer) : buffer;
    const size_t n = static_cast<size_t>(m_name.GetLength());
    std::memcpy(p, m_name.c_str(), n);
    p += n;
    *p++ = '/';
    *p = '\0';
    return p;
}

void Tree::MakeNode()
{
    for (Tree* tree = m_firstTree; tree; tree = NextTree(tree))
        tree->MakeNode();
}

// Links node before position, or at the end when position is null, and leaves position on the new
// node. No reference is added: on success the tree takes over the caller's, on false the caller
// keeps it. Order and duplicate names are not checked here.
template<class T> bool Tree::InsertAt(T*& first, T*& last, T*& position, T* node)
{
    if (!node || !IsValidName(node->m_name))
        return false;
    T* before = position;
    node->m_next = before;
    node->m_prev = before ? before->m_prev : last;
    if (node->m_prev)
        node->m_prev->m_next = node;
    else
        first = node;
    if (before)
        before->m_prev = node;
    else
        last = node;
    node->m_parent = this;
    position = node;
    return true;
}

// Walks to the first name greater than the new one and inserts before it; adding B to A, C stops
// at C. An equal name refuses the node, and reaching the end leaves position null, which appends.
template<class T> bool Tree::AddSorted(T*& first, T*& last, T* node)
{
    if (!node)
        return false;
    T* position = first;
    for (; position; position = static_cast<T*>(position->m_next)) {
        const int c = position->CompareName(node);
        if (c == 0)
            return false;
        if (c > 0)
            break;
    }
    return InsertAt(first, last, position, node);
}

// Takes the node out without releasing it, so the tree's reference passes to the caller. Position
// moves to the following node, which lets a loop remove entries without advancing by itself.
template<class T> T* Tree::Unlink(T*& first, T*& last, T*& position)
{
    T* node = position;
    if (!node)
        return nullptr;
    T* next = static_cast<T*>(node->m_next);
    T* prev = static_cast<T*>(node->m_prev);
    if (prev)
        prev->m_next = next;
    else
        first = next;
    if (next)
        next->m_prev = prev;
    else
        last = prev;
    node->m_next = node->m_prev = nullptr;
    position = next;
    return node;
}

bool Tree::AddLeaf(Leaf* leaf)
{
    return AddSorted(m_firstLeaf, m_lastLeaf, leaf);
}

bool Tree::AddTree(Tree* tree)
{
    // A tree among its own descendants would make every walk endless.
    for (const Tree* t = this; t; t = t->m_parent)
        if (t == tree)
            return false;
    return AddSorted(m_firstTree, m_lastTree, tree);
}

bool Tree::InsertLeaf(Leaf*& position, Leaf* leaf)
{
    return InsertAt(m_firstLeaf, m_lastLeaf, position, leaf);
}

bool Tree::InsertTree(Tree*& position, Tree* tree)
{
    for (const Tree* t = this; t; t = t->m_parent)
        if (t == tree)
            return false;
    return InsertAt(m_firstTree, m_lastTree, position, tree);
}

Leaf* Tree::RemoveLeaf(Leaf*& position)
{
    return Unlink(m_firstLeaf, m_lastLeaf, position);
}

Tree* Tree::RemoveTree(Tree*& position)
{
    return Unlink(m_firstTree, m_lastTree, position);
}

// Descends one backslash-separated name at a time from offset start and returns the deepest branch
// matched. The result is therefore not null, and a partial match looks like a full one: key a\x
// with only a present returns a.
Tree* Tree::FindTree(const String& key, int start)
{
    const std::string_view k = key.View();
    size_t from = static_cast<size_t>(std::max(start, 0));
    Tree* tree = this;
    while (from < k.size()) {
        const size_t sep = k.find('\\', from);
        const std::string_view name
            = k.substr(from, sep == std::string_view::npos ? std::string_view::npos : sep - from);
        Tree* found = tree->m_firstTree;
        while (found && found->m_name.View() != name)
            found = NextTree(found);
        if (!found)
            break;
        tree = found;
        if (sep == std::string_view::npos)
            break;
        from = sep + 1;
    }
    return tree;
}

// Resolves one name per call and recurses with a later offset into the same key. For a\b\f.txt the
// offsets are 0, 2 and 4, and the last call finds no separator and searches the leaves.
Leaf* Tree::FindLeaf(const String& key, int start)
{
    const std::string_view k = key.View();
    // Clamping to the key's size matters because substr throws when its start lies past the end.
    const size_t from = std::min(static_cast<size_t>(std::max(start, 0)), k.size());
    const size_t sep = k.find('\\', from);
    if (sep == std::string_view::npos) {
        const std::string_view name = k.substr(from);
        for (Leaf* leaf = m_firstLeaf; leaf; leaf = NextLeaf(leaf))
            if (leaf->m_name.View() == name)
                return leaf;
        return nullptr;
    }
    Tree* tree = FindTree(key.Left(static_cast<int>(sep)), static_cast<int>(from));
    return tree->FindLeaf(key, static_cast<int>(sep + 1));
}

// ---------------------------------------------------------------------------------------
// LeafIterator

LeafIterator::LeafIterator(Tree* root)
    : m_root(root)
    , m_current(root ? FirstLeafIn(root) : nullptr)
{
}

// Depth-first search for the first leaf in walk order; branches without leaves at any depth are
// skipped, and null means the whole subtree has none.
Leaf* LeafIterator::FirstLeafIn(Tree* tree)
{
    if (tree->FirstLeaf())
        return tree->FirstLeaf();
    for (Tree* branch = tree->FirstTree(); branch; branch = Tree::NextTree(branch))
        if (Leaf* leaf = FirstLeafIn(branch))
            return leaf;
    return nullptr;
}

// At the end of the walk this returns false and clears the current leaf; findNext is the variant
// that stays put.
bool LeafIterator::Next()
{
    if (!m_current)
        return false;
    if (Leaf* next = Tree::NextLeaf(m_current)) {
        m_current = next;
        return true;
    }
    // The own leaves of the current tree are done: its branches come next, then the
    // branches after it at each level up to the root.
    Tree* tree = m_current->Parent();
    m_current = nullptr;
    if (!tree)
        return false;
    for (Tree* branch = tree->FirstTree(); branch; branch = Tree::NextTree(branch))
        if ((m_current = FirstLeafIn(branch)))
            return true;
    // Stopping at m_root keeps the walk inside the subtree it was given, even when that root has
    // siblings of its own.
    for (; tree && tree != m_root; tree = tree->Parent())
        for (Tree* branch = Tree::NextTree(tree); branch; branch = Tree::NextTree(branch))
            if ((m_current = FirstLeafIn(branch)))
                return true;
    return false;
}

// A key that finds nothing leaves the current position unchanged.
bool LeafIterator::find(const char* key)
{
    if (!m_root || !key)
        return false;
    Leaf* leaf = m_root->FindLeaf(String(key));
    if (!leaf)
        return false;
    m_current = leaf;
    return true;
}

// Positions and walking.

int Node::CompareNameWith(const char* name) const { return std::strcmp(m_name.c_str(), name ? name : ""); }

void Node::SetPrev(Node* prev)
{
    if (m_prev && m_prev->m_next == this)
        m_prev->m_next = nullptr;
    if (prev) {
        if (prev->m_next && prev->m_next->m_prev == prev)
            prev->m_next->m_prev = nullptr;
        prev->m_next = this;
    }
    m_prev = prev;
}

namespace {

template <class T>
T* NodeAt(T* first, int i)
{
    if (i < 0)
        return nullptr;
    for (T* n = first; n; n = static_cast<T*>(n->NextNode()), --i)
        if (i == 0)
            return n;
    return nullptr;
}

// A null node yields -1, since the loop visits only real nodes.
template <class T>
int IndexOf(const T* first, const T* node)
{
    int i = 0;
    for (const T* n = first; n; n = static_cast<const T*>(n->NextNode()), ++i)
        if (n == node)
            return node ? i : -1;
    return -1;
}

} // namespace

Tree* Tree::TreeAt(int i) const { return NodeAt(m_firstTree, i); }
int Tree::IndexOfTree(const Tree* tree) const { return IndexOf<Tree>(m_firstTree, tree); }
Leaf* Tree::LeafAt(int i) const { return NodeAt(m_firstLeaf, i); }
int Tree::IndexOfLeaf(const Leaf* leaf) const { return IndexOf<Leaf>(m_firstLeaf, leaf); }

int Tree::NumLeavesAtThisLevel() const
{
    int n = 0;
    for (const Leaf* l = m_firstLeaf; l; l = NextLeaf(l))
        ++n;
    return n;
}

int Tree::NumLeaves() const
{
    int n = NumLeavesAtThisLevel();
    for (const Tree* t = m_firstTree; t; t = NextTree(t))
        n += t->NumLeaves();
    return n;
}

// Own leaves take the first indexes, then each sub-branch takes as many as it holds. With 2 own
// leaves and a first branch of 3, index 4 becomes 2 inside that branch, its third leaf.
Leaf* Tree::RecursiveLeafAt(int i) const
{
    if (i < 0)
        return nullptr;
    const int own = NumLeavesAtThisLevel();
    if (i < own)
        return LeafAt(i);
    i -= own;
    for (const Tree* t = m_firstTree; t; t = NextTree(t)) {
        const int n = t->NumLeaves();
        if (i < n)
            return t->RecursiveLeafAt(i);
        i -= n;
    }
    return nullptr;
}

// Inverse of RecursiveLeafAt: a leaf found at 2 inside a first branch that follows 2 own leaves
// returns 2 + 2 = 4. A leaf outside this subtree gives -1.
int Tree::RecursiveIndexOfLeaf(const Leaf* leaf) const
{
    if (!leaf)
        return -1;
    const int own = IndexOfLeaf(leaf);
    if (own >= 0)
        return own;
    int before = NumLeavesAtThisLevel();
    for (const Tree* t = m_firstTree; t; t = NextTree(t)) {
        const int inside = t->RecursiveIndexOfLeaf(leaf);
        if (inside >= 0)
            return before + inside;
        before += t->NumLeaves();
    }
    return -1;
}

bool LeafIterator::findNext()
{
    Leaf* saved = m_current;
    if (Next())
        return true;
    m_current = saved;
    return false;
}

// Steps back by converting the current leaf to its index under the root and fetching the one
// before. This recounts the tree on each call, so long backward walks are costly. The test on i
// covers both the first leaf and one not under the root.
bool LeafIterator::findPrev()
{
    if (!m_root || !m_current)
        return false;
    const int i = m_root->RecursiveIndexOfLeaf(m_current);
    if (i <= 0)
        return false;
    m_current = m_root->RecursiveLeafAt(i - 1);
    return true;
}

bool LeafIterator::findLast()
{
    if (!m_root)
        return false;
    // Branches are searched before the root's own leaves because the walk reaches them later, so
    // the last leaf lies in a branch if one holds any.
    Leaf* last = findLastInBranches(m_root);
    if (!last)
        last = m_root->LastLeaf();
    if (!last)
        return false;
    m_current = last;
    return true;
}

// Mirrors the forward order in reverse: last branch first, and within it deeper branches before
// its own leaves. The leaves of the tree passed in are left to the caller.
Leaf* LeafIterator::findLastInBranches(const Tree* tree)
{
    if (!tree)
        return nullptr;
    for (const Tree* t = tree->LastTree(); t; t = static_cast<const Tree*>(t->PrevNode())) {
        if (Leaf* leaf = findLastInBranches(t))
            return leaf;
        if (t->LastLeaf())
            return t->LastLeaf();
    }
    return nullptr;
}

// Gives the folder's disk path with its trailing slash, or an empty string when there is no
// current leaf or it has no parent.
String LeafCursor::PathWithoutName() const
{
    String path;
    if (Current() && Current()->Parent())
        Current()->Parent()->FullPath(path);
    return path;
}

} // namespace Zorvanta::DirectoryTrees
