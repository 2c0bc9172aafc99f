#pragma once
// What the song editor's library filter remembers: the five combo choices, the selected
// style and pattern, the on/off toggle, the favourite chords and the style tree's rows,
// as one text of "<name:value>" items that the editor stores in the preview player, so
// it travels in plug-in states and song files.
//
// That text comes back from files anybody may have written, so reading it trusts
// nothing: values carry '%', '<', '>' and ':' as %25, %3C, %3E and %3A (only these four
// escapes are decoded, so older texts with a plain '%' read unchanged), a chord item is
// kept only when every field is one a chord can have, and an item that cannot be read
// is dropped while the others load.
//
// Also the normalised pattern address the filter, the favourites and the song editor's
// library share, and the combos' entry texts.
//
// Thread roles: [UI] (plain values; nothing here is shared between threads).

#include "base/DirectoryTrees.h"
#include "base/String.h"
#include "chords/Kord.h"

#include <array>
#include <string>
#include <vector>

namespace Zorvanta {
class Pane;
}

namespace LooperControllerTools {
// A non-empty path that ends in neither "/" nor "\\" gets "\\".
Zorvanta::String addPathSentinel(const Zorvanta::String& path);
// style + name rewritten as folders from "Pattern Library" on (when the path holds it as
// a whole folder name), each followed by "\\", and the file name. A path without any
// name leaves style empty and name as it was.
void normalizePatternStyleAndName(Zorvanta::String& style, Zorvanta::String& name);
} // namespace LooperControllerTools

namespace LibraryFilter::GUI {

// The entry texts of the filter bar's combos, label first, per combo kind.
class ComboHelper {
public:
    enum enID { kStyle = 0, kMeter = 1, kTempo = 2, kPlay = 3, kNote = 4, kCount = 5 };
    static constexpr int kTempoEntries = 6;

    void clear();
    void add(int id, const std::string& text);
    // The tempo range of tempo entry i (the label: -1..1000); other kinds leave low and
    // high as they are.
    static void values(int id, int i, int& low, int& high);
    // The tempo combo: "- any -" and the range texts; other kinds: the stored entry, empty
    // outside the list.
    std::string comboString(int id, int i) const;
    // Entry 0 as stored: the combo's label.
    std::string label(int id) const { return rawLabel(id); }
    // The range text of tempo entry 1 to 6.
    static const char* tempoText(int i);

private:
    std::string rawLabel(int id) const
    {
        return id >= 0 && id < kCount && !mEntries[static_cast<size_t>(id)].empty()
            ? mEntries[static_cast<size_t>(id)][0]
            : std::string();
    }
    std::array<std::vector<std::string>, kCount> mEntries;
};

} // namespace LibraryFilter::GUI

namespace Zorvanta {

// A field of the state text as one named, typed member.
struct serializable_t {
    enum Kind { kBool = 1, kString = 2, kChord = 3, kEnd = 5 };
    const char* name;
    int kind;
    bool optional; // a string written only when not empty
};

// The escapes of the state text, and back; see the top of the file.
std::string EscapeStateValue(const std::string& value);
std::string UnescapeStateValue(const std::string& value);

// The favourite chords the state text can hold: sound regular chords (root and type set).
bool IsStorableFavoriteChord(const Kord& chord);

struct State_t {
    State_t() = default;

    // Nothing until a state was read back (valid); then "s_on", the non-empty strings in
    // field order and one "kord" item per storable favourite chord.
    std::string serialize() const;
    // Reads the items of text into the fields (see the top of the file); sets valid.
    void load(const std::string& text);
    // Empties the seven strings and the tree state, clears valid, the style node and the
    // chords; the pattern index becomes -1.
    void clear();

    // One "<ti:row:expanded:selected>" item.
    static std::string treeItem(const std::string& row, bool expanded, bool selected);
    // The "ti" items of a tree state with their row texts decoded, in order.
    struct TreeRow {
        std::string row;
        bool expanded = false;
        bool selected = false;
    };
    static std::vector<TreeRow> treeRows(const std::string& treeState);

    std::string s_Style;
    std::string s_Meter;
    std::string s_Note;
    std::string s_Play;
    std::string s_Tempo;
    std::string s_PS;
    std::string s_PP;
    bool on = false;
    std::string treeState;
    std::string treeStateToApply;
    bool valid = false;
    bool busy = false;
    DirectoryTrees::Tree* currentStyle = nullptr;
    int currentIndex = -1;
    Pane* view = nullptr;
    std::vector<Kord> favChords;
};

} // namespace Zorvanta
