/*
 * Shows chord fingerings as rows, each drawn by its own pane, and keeps at most one of them
 * selected. The list holds the selected index while each pane holds its own mark; select changes
 * both together and scrolls, and the public calls, the mouse and the arrow keys go through it.
 * Only row presses and arrow releases fire the selection event. Panes ask the list for its flags
 * while drawing, so a changed flag needs just a repaint. Changed rows need refreshPanes, which
 * lays them out and restores the mark by index.
 */
#include "editor/UcmListView.h"

#include "base/Assert.h"
#include "chords/ChordName.h"
#include "editor/NoteNames.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <tuple>

namespace Zorvanta {

namespace {

// Left-aligned, vertically centred.
constexpr int kLeftMiddle = 4;

// Fields compare from left to right, so root outranks type, then come bass and position, and the
// frets settle ties. Both operators use this key and so agree on what counts as equal.
auto Key(const UcmListItem& item)
{
    const StdChord& c = item.chord;
    const auto& f = item.frets.frets;
    return std::make_tuple(c.root, c.type, c.bass, c.position, f[0], f[1], f[2], f[3], f[4], f[5]);
}

} // namespace

bool operator<(const MapListItem& a, const MapListItem& b)
{
    return Key(a) < Key(b);
}

bool operator==(const MapListItem& a, const MapListItem& b)
{
    return Key(a) == Key(b);
}

// UcmItemPane.

void UcmItemPane::SetSelected(bool selected)
{
    if (selected == mSelected)
        return;
    mSelected = selected;
    Invalidate();
}

void UcmItemPane::DrawSelf(GraphicsContext& gc)
{
    const bool active = mList && mList->IsActive();
    const bool flats = mList && mList->Flats();
    const bool baritone = mList && mList->Baritone();
    const bool library = mList && mList->IsLibrary();
    const Color previousColor = gc.TextColor();
    if (mSelected && active) {
        gc.FillRect(Bounds(), colorTable.get_color(27));
        gc.SetTextColor(colorTable.get_color(25));
    } else {
        if (mSelected)
            gc.DrawRect(Bounds(), colorTable.get_color(27));
        gc.SetTextColor(colorTable.get_color(22));
    }
    const int w = Width();
    const int h = Height();
    // A text longer than its column pushes the next one right rather than run into it.
    constexpr int kGap = 6;
    int end = 0;
    {
        Ref<Font> bold = Font::Create(gc, Font::kBold);
        AutoTool<Font> selected(gc, bold.get());
        const String name = UcmListView::ChordName(mItem.chord, flats);
        gc.DrawString(Rect(1, 1, w - 2, h - 2), name, -1, kLeftMiddle);
        // The width is taken while the bold font is selected. A name 100 pixels wide gives 1 + 100
        // + 6 = 107, so a bank row's fingering starts there instead of at 101.
        end = 1 + gc.CalcStringRect(name, -1).width + kGap;
    }
    gc.SetTextColor(colorTable.get_color(mSelected && active ? 26 : 23));
    Ref<Font> regular = Font::Create(gc, Font::kRegular);
    AutoTool<Font> selected(gc, regular.get());
    const String fingering = UcmListView::FingeringText(mItem.frets, flats, baritone);
    const int fingeringX
        = std::max(end, library ? UcmListView::kLibraryFingeringX : UcmListView::kBankFingeringX);
    gc.DrawString(Rect(fingeringX, 1, w - 2, h - 2), fingering, -1, kLeftMiddle);
    if (library) {
        end = fingeringX + gc.CalcStringRect(fingering, -1).width + kGap;
        gc.DrawString(
            Rect(std::max(end, UcmListView::kLibraryNamesX), 1, w - 2, h - 2), mItem.names, -1, kLeftMiddle);
    }
    gc.SetTextColor(previousColor);
}

// UcmListView.

UcmListView::UcmListView(bool library)
    : mLibrary(library)
{
}

UcmListView::~UcmListView() = default;

Rect UcmListView::scrollBarFrame() const
{
    return Rect(Width() - kListScrollBarWidth, 0, kListScrollBarWidth, Height());
}

Rect UcmListView::rowsArea(bool withScrollBar) const
{
    // Two pixels on each side stay free for the double frame of DrawSelf: width 200 leaves 196, or
    // 176 beside the scroll bar.
    return Rect(2, 2, Width() - 4 - (withScrollBar ? kScrollBarRoom : 0), Height() - 4);
}

bool UcmListView::ScrollBarShown() const
{
    return GetScrollBar() && GetScrollBar()->IsVisible();
}

String UcmListView::script(int pitchClass, bool flats)
{
    return notename(pitchClass, flats ? 1 : 0);
}

String UcmListView::noteText(int fret, int string, bool flats, bool baritone)
{
    ZV_ASSERT(string >= 0 && string <= 5);
    if (fret < 0)
        return String();
    const auto& open = baritone ? kBaritoneStrings : kStandardStrings;
    // Open strings are pitch classes: standard string 1 is 11, so fret 3 gives 14 % 12 = 2.
    return script((fret + open[static_cast<std::size_t>(string)]) % 12, flats);
}

String UcmListView::ChordName(const StdChord& chord, bool flats)
{
    String name;
    // Values outside the tables (a damaged bank) name nothing.
    if (chord.root >= 0)
        name += script(chord.root, flats);
    if (chord.type >= 0)
        name += viewChordTable(chord.type);
    if (IsPitchClass(chord.bass)) {
        name += "/";
        name += script(chord.bass, flats);
    }
    if (chord.position >= 0) {
        name += " ";
        if (chord.position < static_cast<int>(pos.size()))
            name += pos[static_cast<std::size_t>(chord.position)];
    }
    return name;
}

String UcmListView::FingeringText(const UserChord& frets, bool flats, bool baritone)
{
    String text("[");
    // Strings run from 5 down to 0, lowest first: frets 0, 0, 1, 2, 2, 0, counted from string 0,
    // give "[E,B,E,G#,B,E]" in standard tuning with sharps.
    for (int string = UserChord::kStrings - 1; string >= 0; --string) {
        const int fret = frets.frets[static_cast<std::size_t>(string)];
        text += fret < 0 ? String("--") : noteText(fret, string, flats, baritone);
        if (string > 0)
            text += ",";
    }
    text += "]";
    return text;
}

const UcmListItem* UcmListView::ItemAt(long index) const
{
    const UcmItemPane* row = RowPane(index);
    return row ? &row->Item() : nullptr;
}

void UcmListView::DrawSelf(GraphicsContext& gc)
{
    Rect frame = Bounds();
    if (ScrollBarShown())
        frame.width -= kScrollBarRoom;
    const Color c = colorTable.get_color(3);
    gc.DrawRect(frame, c);
    gc.DrawRect(Rect(frame.x + 1, frame.y + 1, frame.width - 2, frame.height - 2), c);
}

void UcmListView::refreshPanes()
{
    layOutRows();
    // Rows may have come and gone: only the selected one keeps its mark.
    for (int i = 0; i < rowCount(); ++i)
        rowAtIndex(i)->SetSelected(false);
    // The index is kept, not the chord, so after an insertion above it the mark sits on another
    // chord. The call passes true because the index has not changed, and select would otherwise
    // return with the row unmarked.
    if (mSelected >= 0 && mSelected < rowCount())
        select(static_cast<long>(mSelected), true);
    else
        mSelected = -1;
}

void UcmListView::SetRefreshSuspended(bool suspended)
{
    if (suspended == mFilling)
        return;
    mFilling = suspended;
    if (!suspended)
        refreshPanes();
}

void UcmListView::SetActive(bool active)
{
    if (active == mActive)
        return;
    mActive = active;
    Invalidate();
}

void UcmListView::SetFlats(bool flats)
{
    mFlats = flats;
    Invalidate();
}

void UcmListView::SetBaritone(bool baritone)
{
    mBaritone = baritone;
    Invalidate();
}

void UcmListView::select(long index, bool again)
{
    // In an empty list a non-negative index is cut to rowCount() - 1 = -1, which means no
    // selection.
    if (index < 0)
        index = -1;
    else if (index >= rowCount())
        index = rowCount() - 1;
    if (index == mSelected && !again)
        return;
    // The old mark goes first, since old and new row are the same when a selection is renewed.
    if (UcmItemPane* old = RowPane(static_cast<long>(mSelected)))
        old->SetSelected(false);
    mSelected = index;
    if (UcmItemPane* row = RowPane(index)) {
        row->SetSelected(true);
        ensureVisible(static_cast<int>(index));
    }
}

void UcmListView::SelectItem(long index)
{
    select(index, false);
}

void UcmListView::ensureVisible(int index)
{
    if (index < rowCount())
        ensureRowVisible(index);
}

void UcmListView::SelectItem(const StdChord& c)
{
    const int n = rowCount();
    auto chord = [&](int i) -> const StdChord& { return rowAtIndex(i)->Item().chord; };
    for (int i = 0; i < n; ++i) {
        if (chord(i) == c) {
            select(i, false);
            return;
        }
    }
    select(-1, false);
    // Towards where the chord would stand: among the rows of its root, the last one
    // wins; then among those of its type and bass.
    int firstOfRoot = -1;
    // Rows ascend, so a larger root ends the search. Each hit scrolls, and the last one decides
    // the view.
    for (int i = 0; i < n && chord(i).root <= c.root; ++i) {
        if (chord(i).root == c.root) {
            if (firstOfRoot < 0)
                firstOfRoot = i;
            ensureVisible(i);
        }
    }
    if (firstOfRoot >= 0) {
        // This pass narrows the view to rows that differ from the chord in position alone; without
        // any, the view of the first pass stays.
        for (int i = firstOfRoot; i < n; ++i) {
            const StdChord& r = chord(i);
            if (r.root > c.root || (r.root == c.root && r.type > c.type))
                break;
            if (r.root == c.root && r.type == c.type && r.bass == c.bass)
                ensureVisible(i);
        }
        return;
    }
    // With no row of this root, scrolling goes on through the first row of a larger one: for roots
    // 0, 2, 7 and a sought 5 it ends at 7, and without a larger root at the last row.
    for (int i = 0; i < n; ++i) {
        ensureVisible(i);
        if (chord(i).root > c.root)
            break;
    }
}

void UcmListView::mouseDown(MouseEvent& e)
{
    const int row = rowOf(e.target);
    if (row < 0)
        return;
    // Selection, active state and focus are settled before the event, and no row is touched after
    // it.
    select(row, false);
    SetActive(true);
    SetFocus();
    // The owner may refill the list here; the rows it drops live until after this event.
    mSelectionChanged(static_cast<int>(mSelected));
}

void UcmListView::HandleKey(KeyEvent& e)
{
    if (e.key != kDownArrow && e.key != kUpArrow) {
        Pane::HandleKey(e);
        return;
    }
    // A release reports even when the selection did not move, as at either end of the list.
    if (e.type == kKeyUp) {
        mSelectionChanged(static_cast<int>(mSelected));
        return;
    }
    if (e.type != kKeyDown && e.type != kKeyRepeat)
        return;
    // With nothing selected, -1 + 1 = 0 lets the down arrow pick the first row, while the up arrow
    // does nothing.
    if (e.key == kDownArrow && mSelected + 1 < rowCount())
        select(static_cast<long>(mSelected + 1), false);
    else if (e.key == kUpArrow && mSelected > 0)
        select(static_cast<long>(mSelected - 1), false);
}

} // namespace Zorvanta
