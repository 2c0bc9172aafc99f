#pragma once
// A created pane tree written as text, one pane a line, indented two blanks a level, for
// tests that pin a view's structure:
//
//     LinearLayout #92 (0,0 800x115) ve pad 0,1,0,1
//       TheButton #98 (0,1 53x27) ve "Latch"
//
// Each line: the class (without the toolkit's namespace), "#id" when set, the bounds
// relative to the parent, the visible and enabled flags ("v" and "e", "-" when off), the
// padding when set, then what the widget shows: a caption or label text in quotes (with a
// label's alignment flags), the size of a button's face images or icon strip, a number
// box's value, a combo's item count and selection, a toggle's selected state, a list's or
// tree's selection. Widgets that build their own parts (lists, trees, number boxes, combos,
// scroll bars) are not descended into.

#include "ui/LinearLayout.h"
#include "ui/Pane.h"

#include <gtest/gtest.h>

#include <string>

namespace kvtest {

std::string DumpPaneTree(Zorvanta::Pane& root);
// One pane's line, without indentation or line end.
std::string DescribePane(Zorvanta::Pane& pane);
// How many panes of the created tree at root (root included) carry the id.
int CountPaneId(Zorvanta::Pane& root, int id);

// Whether dump equals the committed text tests/editor/dumps/<name>.txt. On a mismatch the
// message shows both. Run with KAVELIN_UPDATE_DUMPS=1 to write the current dumps as the
// committed ones (then read them before committing).
::testing::AssertionResult MatchesDump(const std::string& dump, const std::string& name);

// A built view, created on a parent, destroyed and deleted with the holder. Declare it
// after the root pane it lives on.
class CreatedView {
public:
    // Creates root on parent at r; an empty r takes the root's measured size at (0, 0).
    CreatedView(Zorvanta::LinearLayout* root, Zorvanta::Pane& parent, Zorvanta::Rect r = Zorvanta::Rect());
    ~CreatedView();
    CreatedView(const CreatedView&) = delete;
    CreatedView& operator=(const CreatedView&) = delete;

    Zorvanta::LinearLayout& operator*() const { return *mRoot; }
    Zorvanta::LinearLayout* operator->() const { return mRoot; }
    Zorvanta::LinearLayout* get() const { return mRoot; }
    std::string Dump() const { return DumpPaneTree(*mRoot); }
    Zorvanta::Pane* Find(int id) const { return mRoot->FindById(id); }

private:
    Zorvanta::LinearLayout* mRoot;
};

} // namespace kvtest
