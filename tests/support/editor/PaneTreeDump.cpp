/*
 * Writes a pane tree as text and compares that text with a stored copy. DumpPaneTree walks the
 * tree depth first and gives each pane it reaches one DescribePane line, which joins class, id,
 * frame, flags, padding and a part that depends on the widget. The text goes to MatchesDump, which
 * compares it byte for byte with a file or, when the environment asks, overwrites the file.
 * CreatedView supplies a live tree for the length of a scope. CountPaneId walks on its own and,
 * unlike the dump, also enters widgets that build their own parts.
 */
#include "editor/PaneTreeDump.h"

#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/NumEditor.h"
#include "ui/ScrollBar.h"
#include "ui/TreeView.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>

using namespace Zorvanta;

namespace kvtest {

namespace {

std::string ClassName(const Pane& pane)
{
    // Through a reference to a polymorphic class typeid gives the dynamic type, so a derived
    // widget is named as itself and not as Pane.
    const char* mangled = typeid(pane).name();
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter; if demangling
    // fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const std::string prefix = "Zorvanta::";
    // Removes the prefix wherever it stands, also inside template arguments:
    // "Zorvanta::A<Zorvanta::B>" becomes "A<B>".
    for (std::size_t at; (at = name.find(prefix)) != std::string::npos;)
        name.erase(at, prefix.size());
    return name;
}

// Dump still prints the line of such a widget but leaves out its children, so a change in its
// inner parts does not alter the stored text.
bool BuildsItsOwnParts(Pane& pane)
{
    return dynamic_cast<RowsView*>(&pane) || dynamic_cast<NumEditor*>(&pane) || dynamic_cast<Combo*>(&pane)
        || dynamic_cast<ScrollBar*>(&pane);
}

// The first class that matches decides what is written; a pane of none of these kinds adds nothing
// to its line.
std::string Shows(Pane& pane)
{
    std::ostringstream out;
    if (auto* label = dynamic_cast<ALabel*>(&pane)) {
        out << " \"" << label->Text().c_str() << "\" align " << label->TextAlignment();
    } else if (auto* number = dynamic_cast<NumEditor*>(&pane)) {
        out << " value " << number->GetValue();
    } else if (auto* combo = dynamic_cast<Combo*>(&pane)) {
        out << " items " << combo->GetCount() << " sel " << combo->GetSelection();
        // Shows the first item, not the selected one: three items starting with "Off" and
        // selection 2 give: items 3 sel 2 "Off"..
        if (combo->GetCount() > 0)
            out << " \"" << combo->GetItemText(0).c_str() << "\"..";
    } else if (auto* list = dynamic_cast<ListView*>(&pane)) {
        out << " sel " << list->GetSelection();
    } else if (auto* tree = dynamic_cast<TreeView*>(&pane)) {
        out << " sel " << (tree->GetSelection() ? "item" : "none");
    } else if (auto* button = dynamic_cast<Button*>(&pane)) {
        if (!button->text().IsEmpty())
            out << " \"" << button->text().c_str() << "\"";
        // These tests are separate from the caption and from each other, so one button can show
        // several parts. Only image sizes are written, so a changed picture of equal size leaves
        // the dump as it was.
        if (auto* selectable = dynamic_cast<SelectableButton*>(&pane)) {
            if (Bitmap* image = selectable->normalImage())
                out << " images " << image->Width() << "x" << image->Height();
            if (Bitmap* icon = selectable->icon())
                out << " icon " << icon->Width() << "x" << icon->Height();
        }
        if (dynamic_cast<ToggleButton*>(&pane))
            out << (button->isSelected() ? " selected" : " unselected");
    }
    return out.str();
}

void Dump(Pane& pane, int depth, std::ostringstream& out)
{
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << DescribePane(pane) << '\n';
    if (BuildsItsOwnParts(pane))
        return;
    for (int i = 0; i < pane.AttachedCount(); ++i)
        Dump(*pane.AttachedAt(i), depth + 1, out);
}

} // namespace

std::string DescribePane(Pane& pane)
{
    std::ostringstream out;
    out << ClassName(pane);
    // -1 stands for no id; an id of 0 is printed as #0.
    if (pane.Id() != -1)
        out << " #" << pane.Id();
    const Rect& f = pane.Frame();
    out << " (" << f.x << "," << f.y << " " << f.width << "x" << f.height << ") "
        << (pane.IsVisible() ? 'v' : '-') << (pane.IsEnabled() ? 'e' : '-');
    // One side other than zero is enough to print all four, in the order left, top, right, bottom.
    if (pane.PaddingLeft() || pane.PaddingTop() || pane.PaddingRight() || pane.PaddingBottom())
        out << " pad " << pane.PaddingLeft() << "," << pane.PaddingTop() << "," << pane.PaddingRight() << ","
            << pane.PaddingBottom();
    out << Shows(pane);
    return out.str();
}

std::string DumpPaneTree(Pane& root)
{
    std::ostringstream out;
    Dump(root, 0, out);
    return out.str();
}

int CountPaneId(Pane& root, int id)
{
    int count = root.Id() == id ? 1 : 0;
    for (int i = 0; i < root.AttachedCount(); ++i)
        count += CountPaneId(*root.AttachedAt(i), id);
    return count;
}

::testing::AssertionResult MatchesDump(const std::string& dump, const std::string& name)
{
    const std::string path = std::string(KAVELIN_EDITOR_DUMPS_DIR) + "/" + name + ".txt";
    const char* update = std::getenv("KAVELIN_UPDATE_DUMPS");
    // Unset, empty and "0" all mean compare; with any other value the file is written and the
    // result is a success without a comparison.
    if (update && *update && std::string(update) != "0") {
        std::ofstream(path, std::ios::binary) << dump;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << "no dump " << path << " (KAVELIN_UPDATE_DUMPS=1 writes it)";
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (expected == dump)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the tree differs from " << path << "\n--- expected\n"
                                         << expected << "--- actual\n"
                                         << dump;
}

// Takes ownership of root, which must come from new because the destructor deletes it. The
// measured sizes are read only after measure has run.
CreatedView::CreatedView(LinearLayout* root, Pane& parent, Rect r)
    : mRoot(root)
{
    if (r.IsEmpty()) {
        mRoot->measure(0, 0);
        r = Rect(0, 0, mRoot->MeasuredWidth(), mRoot->MeasuredHeight());
    }
    mRoot->Create(&parent, r);
}

CreatedView::~CreatedView()
{
    // The created pane is taken down while the object still exists; deletion comes after.
    mRoot->Destroy();
    delete mRoot;
}

} // namespace kvtest
