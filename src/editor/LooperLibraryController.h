#pragma once
// The contract between the pattern library browser (style tree, pattern list, popup
// buttons) and its two owners: the Pattern-mode looper panel and the song editor's
// library. The virtual operations keep a fixed slot order: add new ones only at the end.
//
// Thread roles: [UI].

#include "base/DirectoryTrees.h"
#include "base/String.h"

class IQel;

namespace Zorvanta {

class Pane;

class LooperLibraryController {
public:
    using Tree = DirectoryTrees::Tree;
    using Leaf = DirectoryTrees::Leaf;

    // The engine's pattern mode (editor parameter 99) that previews the library; the
    // menus call it "Library".
    static constexpr int kLibraryPatternMode = 3;

    LooperLibraryController() = default;
    explicit LooperLibraryController(IQel* qel) : mQel(qel) {}
    LooperLibraryController(const LooperLibraryController&) = delete;
    LooperLibraryController& operator=(const LooperLibraryController&) = delete;
    virtual ~LooperLibraryController() = default;

    virtual void selectStyle(Tree* style) = 0;
    virtual void selectStyleAndPattern(String stylePath, String patternPath) = 0;
    virtual void RenameStyle(Tree* style, const char* newName) = 0;
    virtual void RenamePattern(Leaf* pattern, const char* newName) = 0;
    virtual void AddPattern() = 0;
    virtual void DeletePattern() = 0;
    virtual void AddPatternTo(String stylePath) = 0;
    virtual void DeletePatternFrom(String stylePath, String patternName) = 0;
    virtual void DoPatternDrag() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void OnHideLibrary(Pane* popup) = 0;
    virtual void onLibraryButton(Pane* button) = 0;
    // Whether a style lists the patterns of its sub-styles too.
    virtual bool ShowDeepList() const { return false; }
    virtual void SetLibraryMode();
    virtual bool IsInLibraryMode() const;

    IQel* Qel() const { return mQel; }
    void SetQel(IQel* qel) { mQel = qel; }

protected:
    IQel* mQel = nullptr;
};

} // namespace Zorvanta
