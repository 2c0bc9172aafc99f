#pragma once
// What both owners of the pattern library browser do to the library folder: free names,
// adding the player's pattern as a new file, deleting patterns, making, renaming and
// deleting styles, the update bracket that keeps the browser's own changes from coming
// back as folder-change notices, and the pasteboard payload of a dragged pattern.
//
// Names typed by the user become file and folder names: a name that would hide the entry
// from the library (a leading "."), holds a control character or is longer than a file
// name may be is refused before anything touches the disk. New files and folders are
// created exclusively, so an entry that exists (readable or not, made by another program
// a moment ago) is never replaced.
//
// Thread roles: [UI].

#include "base/Delegate.h"
#include "base/String.h"
#include "editor/LooperLibraryController.h"
#include "editor/PatternPayload.h"

#include <cstddef>
#include <cstdint>
#include <string>

class AbstractLooper;
class PatternTree;

namespace Zorvanta {

class Pane;

// The style path of a library folder: empty for the root.
String StylePathOf(const DirectoryTrees::Tree* style);

// True when a typed name may become a style or pattern name.
bool IsAcceptableLibraryName(const char* name);

// The first of name, "name 2" ... "name <limit - 2>" for which no entry folder + candidate
// + extension exists; empty when all are taken or name is empty. folder ends with "/".
String find_filename(const String& name, const String& folder, const String& extension, int limit);

namespace LibraryFiles {
// Writes bytes to a new file folder + name + extension, the name being the first free
// candidate as find_filename tries them; one taken meanwhile moves on to the next. The
// name used, or empty (errno tells why) when none could be made.
String CreateFreeFile(const String& name, const String& folder, const String& extension, int limit,
    const void* bytes, size_t size);
// The same for a folder (mode 0755, lowered by the umask).
String CreateFreeFolder(const String& name, const String& folder, int limit);
} // namespace LibraryFiles

} // namespace Zorvanta

namespace LooperControllerTools {
// name without a trailing suffix (compared without case).
Zorvanta::String TrimSuffixIfAny(const Zorvanta::String& name, const char* suffix);
// name with suffix appended unless it already ends so (without case).
Zorvanta::String AppendSuffixIfNot(const Zorvanta::String& name, const char* suffix);
} // namespace LooperControllerTools

namespace Zorvanta {

// The library operations both owners share, over the player's pattern tree. A subclass
// reveals results in its own views (the hooks at the end).
class PatternLibraryOwner : public LooperLibraryController {
public:
    using LooperLibraryController::LooperLibraryController;
    ~PatternLibraryOwner() override;

    void SetPlayer(AbstractLooper* player) { mPlayer = player; }
    AbstractLooper* Player() const { return mPlayer; }
    // The player's pattern tree, unless one was set.
    PatternTree* Library() const;
    void SetLibrary(PatternTree* tree) { mLibrary = tree; }
    // The event view that carries the delayed end of an update; null ends at once.
    void SetEventView(Pane* view) { mEventView = view; }

    void RenameStyle(Tree* style, const char* newName) override;
    void RenamePattern(Leaf* pattern, const char* newName) override;
    void AddPatternTo(String stylePath) override;
    void DeletePatternFrom(String stylePath, String patternName) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    // "Add Style" below style (null: the root): the new folder, or null.
    Tree* AddStyleBelow(Tree* style);
    // "Delete Style": the parent's style path, or empty when nothing was removed.
    bool DeleteStyle(Tree* style, String* parentPath = nullptr);

    // Ends at once an update whose delayed end is still waiting.
    void EndPendingUpdate()
    {
        if (mEndPending)
            endUpdateNow();
    }
    bool IsUpdating() const { return mUpdating; }
    bool IsEndPending() const { return mEndPending; }

protected:
    // After a change: show the style the path reaches and, when given, select a pattern.
    virtual void revealStyle(const String& stylePath, const String& patternName);

private:
    class EndTask : public Delegate {
    public:
        explicit EndTask(PatternLibraryOwner& owner) : mOwner(owner) {}
        void operator()() override { mOwner.endUpdateNow(); }
        // Another owner's task is another task.
        bool equals_to(const AbstractDelegate& other) const override { return &other == this; }
        int32_t keepRef() override { return 1; }
        int32_t releaseRef() override { return 1; }

    private:
        PatternLibraryOwner& mOwner;
    };

    void endUpdateNow();

    AbstractLooper* mPlayer = nullptr;
    PatternTree* mLibrary = nullptr;
    Pane* mEventView = nullptr;
    EndTask mEndTask {*this};
    bool mUpdating = false;
    bool mEndPending = false;
};

} // namespace Zorvanta
