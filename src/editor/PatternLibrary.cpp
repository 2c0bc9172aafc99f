/*
 * Performs the file operations behind the library browser and then has the pattern tree take up
 * the result. An edit first checks the name or target, opens an update bracket, changes the disk,
 * calls updateAndNotify where the tree must catch up, and closes the bracket. With an event view
 * the closing is delayed by a periodic task, so edits made in quick succession share one bracket.
 * Adding and deleting patterns finish by calling revealStyle. Tree lookups take a
 * PatternTree::Reader for a short scope, and what outlives that scope is a copied path or a
 * counted leaf.
 */
#include "editor/PatternLibrary.h"

#include "base/LogFile.h"
#include "base/StreamBuffer.h"
#include "looper/CLooper.h"
#include "looper/PatternTree.h"
#include "ui/Pane.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zorvanta {

namespace {

constexpr size_t kMaxNameBytes = 255;
constexpr unsigned kDelayedEndMs = 1000;

bool Exists(const String& path)
{
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as taken. An error
    // other than ENOENT also counts as taken, since it does not prove that the name is free.
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// The candidates of find_filename in order: k = 1 is the name itself.
String Candidate(const String& name, int k)
{
    if (k == 1)
        return name;
    String c;
    c.Format("%s %d", name.c_str(), k);
    return c;
}

bool EndsWithNoCase(const String& name, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    const size_t length = static_cast<size_t>(name.GetLength());
    // The length test must come first, or the pointer would start before the beginning of a name
    // shorter than the suffix.
    return length >= n && strcasecmp(name.c_str() + length - n, suffix) == 0;
}

String FolderPath(const DirectoryTrees::Tree& tree)
{
    String path;
    tree.FullPath(path);
    return path;
}

} // namespace

String StylePathOf(const DirectoryTrees::Tree* style)
{
    return style && style->Parent() ? style->PathName(nullptr) : String();
}

bool IsAcceptableLibraryName(const char* name)
{
    if (!name || !*name || name[0] == '.')
        return false;
    const size_t length = std::strlen(name);
    if (length > kMaxNameBytes)
        return false;
    // Separators are refused so that a name cannot reach into another folder. The bytes are
    // compared unsigned, so those of multi-byte UTF-8 characters, all above 0x7F, pass.
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

String find_filename(const String& name, const String& folder, const String& extension, int limit)
{
    if (name.IsEmpty())
        return name;
    for (int k = 1; k < limit - 1; ++k) {
        const String candidate = Candidate(name, k);
        if (!Exists(folder + candidate + extension))
            return candidate;
    }
    return String();
}

namespace LibraryFiles {

String CreateFreeFile(const String& name, const String& folder, const String& extension, int limit,
    const void* bytes, size_t size)
{
    if (name.IsEmpty())
        return String();
    for (int k = 1; k < limit - 1; ++k) {
        const String candidate = Candidate(name, k);
        const String path = folder + candidate + extension;
        // O_EXCL makes the test for a free name and the creation one step, which a separate look
        // with find_filename could not do.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a taken name leads to the next candidate. Another error, such as a missing
            // permission, would likely meet every candidate, so it ends the search with errno left
            // for the caller.
            if (errno == EEXIST)
                continue;
            return String();
        }
        const auto* p = static_cast<const char*>(bytes);
        size_t left = size;
        bool ok = true;
        // write may accept fewer bytes than asked, so the loop advances until nothing is left. An
        // interrupted call is repeated, and a result of 0 counts as failure, which keeps the loop
        // from spinning.
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        // The errno of a failed write is kept aside here, because close and unlink may both change
        // it before the caller reads it.
        const int savedErrno = errno;
        // Some file systems report a failed write only at close, so its result decides too whether
        // the file is kept.
        if (::close(fd) != 0)
            ok = false;
        if (!ok) {
            ::unlink(path.c_str()); // no partial pattern left behind
            errno = savedErrno;
            return String();
        }
        return candidate;
    }
    // Every candidate was taken. errno is set explicitly so that the caller's report has a reason
    // to show.
    errno = EEXIST;
    return String();
}

String CreateFreeFolder(const String& name, const String& folder, int limit)
{
    if (name.IsEmpty())
        return String();
    for (int k = 1; k < limit - 1; ++k) {
        const String candidate = Candidate(name, k);
        // mkdir fails on an existing entry, so like O_EXCL above it tests and creates in one step.
        if (::mkdir((folder + candidate).c_str(), 0755) == 0)
            return candidate;
        if (errno != EEXIST)
            return String();
    }
    return String();
}

} // namespace LibraryFiles

PatternLibraryOwner::~PatternLibraryOwner()
{
    // The event view would otherwise go on calling a task that lives inside this destroyed object.
    if (mEndPending && mEventView)
        mEventView->StopPeriodic(&mEndTask);
}

PatternTree* PatternLibraryOwner::Library() const
{
    if (mLibrary)
        return mLibrary;
    return mPlayer ? mPlayer->GetPatternTree() : nullptr;
}

void PatternLibraryOwner::RenameStyle(Tree* style, const char* newName)
{
    PatternTree* library = Library();
    if (!style || !library || !IsAcceptableLibraryName(newName))
        return;
    BeginUpdate();
    style->Rename(newName);
    library->updateAndNotify();
    EndUpdate();
}

void PatternLibraryOwner::RenamePattern(Leaf* pattern, const char* newName)
{
    if (!pattern || !newName)
        return;
    // The suffix is added before the check so that it counts towards the 255 bytes: a typed name
    // without it may have at most 251.
    const String name = LooperControllerTools::AppendSuffixIfNot(newName, ".mid");
    if (!IsAcceptableLibraryName(name.c_str()))
        return;
    BeginUpdate();
    pattern->Rename(name);
    EndUpdate();
}

void PatternLibraryOwner::AddPatternTo(String stylePath)
{
    PatternTree* library = Library();
    if (!mPlayer || mPlayer->IsEmpty() || !library || !library->Root())
        return;
    String folder;
    {
        // The hold covers only the lookup. The folder path is copied out, so the tree is not held
        // during the file work and updateAndNotify below.
        PatternTree::Reader hold(*library);
        folder = FolderPath(*library->Root()->FindTree(stylePath));
    }
    // The file takes the pattern's own name, not the sub-styles it was found below.
    String name = mPlayer->getPattern();
    // The larger pointer is the later separator, so the part after it contains neither kind.
    // "Rock\Slow/Beat.mid" becomes "Beat.mid".
    const char* last = std::max(std::strrchr(name.c_str(), '\\'), std::strrchr(name.c_str(), '/'));
    if (last)
        name = String(last + 1);
    // The suffix comes off so that a number can go before it: a second copy is "Beat 2.mid".
    name = LooperControllerTools::TrimSuffixIfAny(name, ".mid");
    // Finding no free name here avoids opening an update for nothing. CreateFreeFile searches
    // again by itself, since the folder may change in between.
    if (!IsAcceptableLibraryName(name.c_str()) || find_filename(name, folder, ".mid", 1000).IsEmpty())
        return;

    BeginUpdate();
    StreamBuffer buffer;
    MemoryStream out(buffer);
    mPlayer->save_track(out);
    const String made = LibraryFiles::CreateFreeFile(name, folder, ".mid", 1000, buffer.GetBuffer(), buffer.GetSize());
    if (made.IsEmpty()) {
        zv_trace("fopen error(%d): %s\n", errno, (folder + name + ".mid").c_str());
        EndUpdate();
        return;
    }
    library->updateAndNotify();
    EndUpdate();
    revealStyle(stylePath, made + ".mid");
}

void PatternLibraryOwner::DeletePatternFrom(String stylePath, String patternName)
{
    PatternTree* library = Library();
    if (!library || !library->Root())
        return;
    const String name = LooperControllerTools::AppendSuffixIfNot(patternName, ".mid");
    Leaf* leaf = nullptr;
    {
        PatternTree::Reader hold(*library);
        leaf = library->Root()->FindTree(stylePath)->FindLeaf(name);
        // The reference keeps the leaf usable after the reader hold ends. It is given back by
        // release() once the file has been removed.
        if (leaf)
            leaf->keepRef();
    }
    if (!leaf)
        return;
    BeginUpdate();
    leaf->Remove();
    leaf->release();
    library->updateAndNotify();
    EndUpdate();
    revealStyle(stylePath, String());
}

DirectoryTrees::Tree* PatternLibraryOwner::AddStyleBelow(Tree* style)
{
    PatternTree* library = Library();
    if (!library || !library->Root())
        return nullptr;
    Tree* at = style ? style : library->Root();
    const String folder = FolderPath(*at);
    if (folder.IsEmpty() || find_filename("New Style", folder, "", 1000).IsEmpty())
        return nullptr;
    // The parent is remembered by path, because it is looked up afresh after updateAndNotify
    // instead of reusing the node pointer.
    const String stylePath = StylePathOf(at);
    BeginUpdate();
    const String made = LibraryFiles::CreateFreeFolder("New Style", folder, 1000);
    library->updateAndNotify();
    EndUpdate();
    if (made.IsEmpty())
        return nullptr;
    PatternTree::Reader hold(*library);
    Tree* parent = library->Root()->FindTree(stylePath);
    Tree* added = parent->FindTree(made);
    // Getting the parent itself back from FindTree is treated as not found.
    return added == parent ? nullptr : added;
}

bool PatternLibraryOwner::DeleteStyle(Tree* style, String* parentPath)
{
    PatternTree* library = Library();
    if (!style || !library || !library->Root() || style == library->Root())
        return false;
    // The parent's path is read before Remove(), while the node is still in place.
    if (parentPath)
        *parentPath = StylePathOf(style->Parent());
    BeginUpdate();
    // A linked folder goes as a link; nothing outside the library is touched.
    style->Remove();
    library->updateAndNotify();
    EndUpdate();
    return true;
}

void PatternLibraryOwner::BeginUpdate()
{
    if (PatternTree* library = Library()) {
        // While a delayed end is waiting the library's bracket is still open, so it is not opened
        // again. Two edits within a second thus make one beginUpdate and one endUpdate.
        if (!mEndPending)
            library->beginUpdate();
    }
    mUpdating = true;
}

void PatternLibraryOwner::EndUpdate()
{
    if (mEndPending)
        return; // the pending end keeps its time
    if (mEventView) {
        mEndPending = true;
        mEventView->StartPeriodic(&mEndTask, kDelayedEndMs);
        return;
    }
    endUpdateNow();
}

void PatternLibraryOwner::endUpdateNow()
{
    // The flags are reset before the library's endUpdate, so code that runs from within that call
    // already sees IsUpdating() as false. The task is periodic and has to be stopped here, or it
    // would end the update again a period later.
    mUpdating = false;
    if (mEndPending) {
        mEndPending = false;
        if (mEventView)
            mEventView->StopPeriodic(&mEndTask);
    }
    if (PatternTree* library = Library())
        library->endUpdate();
}

void PatternLibraryOwner::revealStyle(const String&, const String&) {}

} // namespace Zorvanta

namespace LooperControllerTools {

Zorvanta::String TrimSuffixIfAny(const Zorvanta::String& name, const char* suffix)
{
    if (!Zorvanta::EndsWithNoCase(name, suffix))
        return name;
    // "Beat.MID" with ".mid" keeps 8 - 4 = 4 characters, "Beat".
    return Zorvanta::String(name.c_str(), name.GetLength() - static_cast<int>(std::strlen(suffix)));
}

Zorvanta::String AppendSuffixIfNot(const Zorvanta::String& name, const char* suffix)
{
    return Zorvanta::EndsWithNoCase(name, suffix) ? name : name + suffix;
}

} // namespace LooperControllerTools
