// The timeline's mouse gestures: the cursor on the ruler, selecting chords and fragments,
// the rubber band (scrolling the view when it passes the track's edge), moving and copying
// the selection, and resizing a fragment. A press on a selected item arms a drag that
// starts only past the threshold; released before, it is a click that narrows the
// selection (or, with modifier 2, removes the item). The modifiers at the release decide
// between moving and copying, so pressing or letting go of Control mid-drag changes both
// the cursor and the outcome.
#include "editor/SongTrackEditor.h"

#include "editor/PaneIds.h"
#include "looper/ChordTrack.h"
#include "looper/PatternTrack.h"
#include "plugin/IQel.h"
#include "ui/Pane.h"

#include <algorithm>
#include <cstdlib>

namespace Zorvanta {

namespace PaneId = Layouts::PaneId;

namespace {

// The overlap of two rectangles has a positive height (and width).
bool Overlaps(const Rect& a, const Rect& b)
{
    // Strict comparisons make rectangles that only share an edge count as apart: heights 0 to 10
    // and 10 to 20 don't overlap.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

void SongTrackEditor::setCursor(Pane::Cursor cursor)
{
    if (Pane* pane = c.TrackPane())
        pane->SetCursor(cursor);
}

Pane::Cursor SongTrackEditor::dragCursor(unsigned modifiers) const
{
    return (modifiers & kModCommand) ? Pane::kDragCopyCursor : Pane::kClosedHandCursor;
}

// The anchor and corner may lie in any order, and both end pixels belong to the band. Anchor x 50
// and corner x 30 give x 30, width 21; a band not yet dragged is 1 by 1, never empty.
Rect SongTrackEditor::bandRect() const
{
    const Point a = c.BandAnchor();
    const Point b = c.BandCorner();
    const int x = std::min(a.x, b.x);
    const int y = std::min(a.y, b.y);
    return Rect(x, y, std::abs(a.x - b.x) + 1, std::abs(a.y - b.y) + 1);
}

// True when the point is in the grab zone at the right end of a fragment. There is no test against
// the far side, because FragmentAt has already placed the point inside the fragment. With several
// fragments selected the answer is no, so a press there moves the group.
bool SongTrackEditor::isPatternResizeReady(const Point& p) const
{
    MutablePatternTrack* song = c.SongTrack();
    if (!song || const_cast<PatternController&>(c).PatternSelection().size() > 1)
        return false;
    bool gap = true;
    const size_t index = song->FragmentAt(c.xToTick(p.x), &gap);
    if (gap || index >= song->FragmentCount())
        return false;
    const long begin = song->FragmentBegin(index);
    const long end = song->FragmentEnd(index);
    // Keeps the division below defined when no ticks are visible.
    const int v = std::max(c.VisibleTicks(), 1);
    const int w = static_cast<int>((end - begin) * c.PatternLane().width / v);
    // Narrow fragments give up only a third of their width, so the rest can still be grabbed for
    // moving: 12 pixels wide leaves a zone of 4, 2 pixels wide a zone of 1, and from 21 pixels on
    // it is the full kResizeZone.
    const int zone = w < 21 ? std::max(w / 3, 1) : kResizeZone;
    return p.x >= c.tickToX(end) - zone;
}

// --- Press ----------------------------------------------------------------------------------

void SongTrackEditor::mouseDown(MouseEvent& e)
{
    Pane* pane = c.TrackPane();
    if (!pane)
        return;
    pane->SetFocus();
    if (e.clickCount == 1)
        c.StopChord();
    const Point p = e.position;
    const Rect& ruler = c.RulerRect();
    const Rect& track = c.TrackRect();
    const Rect& lane = c.PatternLane();
    // The pattern lane takes presses a little beyond both ends, by half the width the track has
    // over it: a track of 620 and a lane of 600 add 10 pixels on each side.
    const int widen = (track.width - lane.width) / 2;
    if (p.y <= ruler.y + ruler.height) {
        pressRuler(e);
    } else if (c.ChordLane().Contains(p)) {
        pressChordLane(e);
    } else if (Rect(lane.x - widen, lane.y, lane.width + 2 * widen, lane.height).Contains(p)) {
        IQel* qel = c.Qel();
        // Outside song play mode the first press on the pattern lane only switches the mode.
        // Returning here means that it selects nothing and arms no drag.
        if (qel && qel->GetPar(kQelPatternMode) != PatternController::kSongPlayMode) {
            qel->SetPar(kQelPatternMode, PatternController::kSongPlayMode);
            c.repaint();
            return;
        }
        pressPatternLane(e);
    } else {
        startBand(p, e.modifiers);
    }
    c.updateView();
}

void SongTrackEditor::pressRuler(MouseEvent& e)
{
    const Point p = e.position;
    // Handled before the cursor is touched, so asking for the length pop-up leaves the play
    // position where it was.
    if (e.button == MouseButtons::Right) {
        showSongLengthPopup(&p);
        return;
    }
    c.changeCursor(c.xToGrid(p.x));
    c.SetEmptyChordPosition(-1);
    // The second press of a double click has just placed the cursor again, so the play command is
    // sent with the cursor at the clicked grid tick.
    if (e.clickCount == 2)
        c.onCommand(c.findInSongView(PaneId::kSongPlay));
}

void SongTrackEditor::startBand(const Point& p, unsigned modifiers)
{
    if (!(modifiers & kModCommand))
        c.clearSelection();
    c.SetBand(true, p, c.xToTick(p.x));
    mBandStart = p;
}

// Finds the chord under the press, updates the selection, then decides between menu, drag, sound
// and chord wheel. An index of -1 means that no chord was hit, and then a rubber band starts
// instead.
void SongTrackEditor::pressChordLane(MouseEvent& e)
{
    const Point p = e.position;
    const bool toggle = e.modifiers & kModCommand;
    MidiChordTrack* chords = c.ChordTrack();
    int tick = -1;
    int index = -1;
    Kord chord;
    bool boxHit = false;
    Rect box;
    for (const DrawChordInfo& info : c.ChordBoxes()) {
        if (info.box.Contains(p)) {
            tick = info.tick;
            chord = info.chord;
            index = info.index;
            box = info.box;
            boxHit = true;
            break;
        }
    }
    const int grid = c.xToGrid(p.x);
    // A press beside a box still picks the chord if it snaps to that chord's grid tick at the
    // height of its box. boxHit stays false, so such a press selects and plays the chord but can't
    // begin a drag.
    if (!boxHit && chords) {
        Kord atGrid;
        const int i = chords->GetChord(atGrid, grid);
        if (i >= 0) {
            for (const DrawChordInfo& info : c.ChordBoxes()) {
                if (info.tick == grid && p.y >= info.box.y && p.y < info.box.y + info.box.height) {
                    tick = grid;
                    chord = atGrid;
                    index = i;
                    box = info.box;
                    break;
                }
            }
        }
    }
    bool silent = false;
    std::set<int>& selection = c.ChordSelection();
    if (index >= 0) {
        if (!selection.count(index)) {
            if (!toggle)
                c.clearSelection();
            c.ChordSelection().insert(index);
        } else {
            // A chord in a group stays quiet, so grabbing several chords to move them doesn't
            // sound the one under the mouse.
            silent = selection.size() > 1;
            if (boxHit) {
                // The selection isn't narrowed yet, since the press may turn into a drag of the
                // whole group. mouseUp applies this record if the threshold was not passed.
                mClick = {toggle ? 3 : 1, index};
                mDragState += kArmed;
                mPressX = p.x;
            }
        }
    } else {
        startBand(p, e.modifiers);
    }
    if (e.button == MouseButtons::Right) {
        handleCommand(ContextMenu(p, index, -1), grid, index, -1, &p);
        return;
    }
    if (e.clickCount == 1 && index >= 0) {
        if (e.button == MouseButtons::Left && boxHit) {
            mDragState = kArmed + 1;
            mPressX = p.x;
            // The unsnapped tick under the mouse is the origin from which dragMoveOrResize
            // measures the movement.
            c.mPatternTick = c.xToTick(p.x);
        }
        if (!silent)
            c.PlayChord(chord);
    } else if (e.clickCount == 2 && e.button == MouseButtons::Left) {
        // The code above has already run for this second press and may have armed a drag or
        // started a band. Both are cancelled, or moving the mouse with the wheel open would carry
        // them on.
        mDragState = 0;
        mClick = {};
        c.SetBand(false, Point(), 0);
        if (index >= 0)
            openChordSelector(chord, tick, Point(box.x + box.width / 2, box.y + box.height / 2));
        else
            openChordSelector(Kord(), grid, chordLanePoint(grid));
    }
}

// Same order as the chord lane: find the hit, update the selection, then menu or drag. hit stays
// -1 in a gap, past the last fragment or without a song, so a hit of 0 or more also guarantees
// that song is set.
void SongTrackEditor::pressPatternLane(MouseEvent& e)
{
    const Point p = e.position;
    const bool toggle = e.modifiers & kModCommand;
    MutablePatternTrack* song = c.SongTrack();
    c.mPatternTick = c.xToTick(p.x);
    c.repaint();
    int hit = -1;
    if (song) {
        bool gap = true;
        const size_t index = song->FragmentAt(c.mPatternTick, &gap);
        if (!gap && index < song->FragmentCount())
            hit = static_cast<int>(index);
    }
    std::set<int>& selection = c.PatternSelection();
    if (hit < 0) {
        startBand(p, e.modifiers);
    } else if (!selection.count(hit)) {
        if (!toggle)
            c.clearSelection();
        c.PatternSelection().insert(hit);
    } else {
        mClick = {toggle ? 4 : 2, hit};
        mDragState += kArmed;
        mPressX = p.x;
    }
    if (e.button == MouseButtons::Right) {
        handleCommand(ContextMenu(p, -1, hit), c.xToGrid(p.x), -1, hit, nullptr);
        return;
    }
    if (hit < 0 || e.button != MouseButtons::Left)
        return;
    mPressX = p.x;
    // Tested after the selection has changed, because the answer depends on its size: a Control
    // press that adds a second fragment arms a move even at the right end. A resize concerns one
    // fragment, so everything else is deselected.
    if (isPatternResizeReady(p)) {
        mDragState = kArmed + 2;
        c.PatternSelection().clear();
        c.ChordSelection().clear();
        c.PatternSelection().insert(hit);
        setCursor(Pane::kResizeLeftRightCursor);
    } else {
        mDragState = kArmed + 1;
    }
    if (e.clickCount == 2) {
        String first, second;
        if (c.LibraryController() && song->GetFragmentStyleName(static_cast<size_t>(hit), first, second))
            c.LibraryController()->RevealPatternInTree(first, second.c_str(), true);
    }
}

// --- Drag -----------------------------------------------------------------------------------

void SongTrackEditor::mouseDrag(MouseEvent& e)
{
    const Point p = e.position;
    if (mDragState >= kArmed) {
        // Only horizontal travel counts: with a threshold of 4, a shift of 3 pixels is still a
        // click, however far the mouse went vertically.
        if (std::abs(p.x - mPressX) < kDragThreshold)
            return;
        // Kept because mPatternTick advances during the drag; the undo action for a resize needs
        // both the first and the last tick.
        mPressTick = c.mPatternTick;
        // Removing kArmed leaves the plain state, 17 becoming 1 (move) and 18 becoming 2 (resize).
        // Clearing mClick keeps the release from narrowing the selection.
        mDragState -= kArmed;
        mClick = {};
        if (mDragState == 1) {
            // A move works on a clip taken from the selection, and the song stays as it is until
            // mouseUp. The clip's first tick is saved now, before Move shifts it, for the undo
            // action.
            c.clipSelection(c.DragClip());
            c.SetDragClipStart(static_cast<int>(c.DragClip().BeginTime()));
            setCursor(dragCursor(e.modifiers));
        } else if (mDragState == 2) {
            setCursor(Pane::kResizeLeftRightCursor);
        }
    }
    if (mDragState == 0) {
        if (c.BandActive())
            dragBand(p);
        return;
    }
    dragMoveOrResize(e);
}

void SongTrackEditor::dragBand(const Point& p)
{
    Pane* pane = c.TrackPane();
    if (!pane)
        return;
    // The old outline has to be invalidated before the corner changes; the new one follows once
    // the corner and scroll are final.
    pane->Invalidate(bandRect());
    c.SetBandCorner(p);
    const Rect& track = c.TrackRect();
    int excess = 0;
    if (p.x < track.x)
        excess = p.x - track.x;
    else if (p.x > track.x + track.width)
        excess = p.x - (track.x + track.width);
    if (excess != 0 && c.PatternLane().width > 0) {
        // Pixels past the edge become ticks at the current zoom, so pulling further scrolls
        // faster: 30 pixels with 7680 ticks over a 600 pixel lane scroll by 384 ticks per event.
        // To the left the excess is negative and the position stops at 0.
        const int scroll = c.clampScroll(std::max<long>(
            0, c.ScrollPosition() + static_cast<long>(excess) * c.VisibleTicks() / c.PatternLane().width));
        if (scroll != c.ScrollPosition()) {
            c.mScroll = scroll;
            c.updateScrollBar();
            // The anchor belongs to a tick, not a pixel, so after scrolling its x is worked out
            // again and the band keeps its starting place in the song.
            c.mBandAnchor.x = c.tickToX(c.mBandAnchorTick);
            c.repaint();
        }
    }
    pane->Invalidate(bandRect());
    selectFragmentsInBand();
    selectChordsInBand();
}

// Rebuilds the selection from the band at each drag step, so shrinking the band drops fragments
// again. The lane rectangle borrows the band's x and width, which leaves only the vertical overlap
// to decide.
void SongTrackEditor::selectFragmentsInBand()
{
    std::set<int>& selection = c.PatternSelection();
    MutablePatternTrack* song = c.SongTrack();
    const Rect band = bandRect();
    const Rect& lane = c.PatternLane();
    selection.clear();
    if (song && Overlaps(band, Rect(band.x, lane.y, band.width, lane.height))) {
        const long from = c.xToTick(band.x);
        const long to = c.xToTick(band.x + band.width - 1);
        for (size_t i = 0, n = song->FragmentCount(); i < n; ++i) {
            // Touching is not enough: for a band from 480 to 960, a fragment ending at 480 or
            // beginning at 960 stays out, while one from 400 to 500 is taken.
            if (song->FragmentBegin(i) < to && song->FragmentEnd(i) > from)
                selection.insert(static_cast<int>(i));
        }
    }
    c.repaint();
}

void SongTrackEditor::selectChordsInBand()
{
    MidiChordTrack* chords = c.ChordTrack();
    if (!chords)
        return;
    std::set<int>& selection = c.ChordSelection();
    const Rect band = bandRect();
    Rect row = c.ChordLane();
    // The boxes may fill only part of the lane's height, so the first box sets the row; without
    // boxes the whole lane counts.
    if (!c.ChordBoxes().empty()) {
        const Rect& first = c.ChordBoxes().front().box;
        row = Rect(row.x, first.y, row.width, first.height);
    }
    selection.clear();
    if (!Overlaps(band, Rect(band.x, row.y, band.width, row.height)))
        return;
    // After the tick 20 pixels left of the band (a chord's box starts at its tick), and
    // before the tick at its right edge.
    const long from = c.xToTick(band.x - 20) + 1;
    const long to = c.xToTick(band.x + band.width - 1);
    if (to <= from)
        return;
    std::vector<std::pair<long, Kord>> inRange;
    // The selection holds indices into the whole chord track. The returned value is used as the
    // index of the first chord in range, and the others follow on: 5 with three chords selects 5,
    // 6 and 7.
    const int before = chords->GetChords(from, to, inRange);
    for (int i = 0; i < static_cast<int>(inRange.size()); ++i)
        selection.insert(before + i);
}

void SongTrackEditor::dragMoveOrResize(const MouseEvent& e)
{
    MutablePatternTrack* song = c.SongTrack();
    if (!song)
        return;
    const int tick = c.xToTick(e.position.x);
    const int snap = (e.modifiers & kModOption) ? 0 : c.Grid();
    long change = 0;
    if (mDragState == 2) {
        // A resize changes the song itself at each step, while a move shifts only the drag clip.
        change = song->AddFragmentLength(c.mPatternTick, tick - c.mPatternTick, snap);
    } else {
        change = c.DragClip().Move(tick - c.mPatternTick, snap);
        setCursor(dragCursor(e.modifiers));
    }
    if (change != 0) {
        // Advances by the change applied, not by the distance asked for, so the rest isn't lost:
        // if 300 ticks were asked and 240 applied, the next event still counts the missing 60.
        c.mPatternTick += static_cast<int>(change);
        const int scroll = c.ScrollPosition();
        // When the held tick leaves the visible range, the view scrolls by the same change to
        // follow it.
        if (c.mPatternTick <= scroll || c.mPatternTick >= scroll + c.VisibleTicks()) {
            c.mScroll = c.clampScroll(scroll + change);
            c.updateScrollBar();
        }
    }
    c.repaint();
}

// --- Release --------------------------------------------------------------------------------

void SongTrackEditor::mouseUp(MouseEvent& e)
{
    const Point p = e.position;
    // Still armed means that the threshold was never passed, so this is a click. Setting the state
    // to 0 keeps the code below from recording a move or resize. An item first selected by this
    // press has kind 0 and simply stays selected.
    if (mDragState >= kArmed) {
        mDragState = 0;
        std::set<int>& chords = c.ChordSelection();
        std::set<int>& patterns = c.PatternSelection();
        switch (mClick.kind) {
        case 1:
        case 2:
            chords.clear();
            patterns.clear();
            (mClick.kind == 1 ? chords : patterns).insert(mClick.index);
            break;
        case 3:
            chords.erase(mClick.index);
            break;
        case 4:
            patterns.erase(mClick.index);
            break;
        default:
            break;
        }
        c.repaint();
        mClick = {};
    }
    if (c.BandActive()) {
        const Rect& k = c.ChordLane();
        const Point a = c.BandAnchor();
        const bool nothingSelected = c.ChordSelection().empty() && c.PatternSelection().empty();
        // A band that hardly moved in the chord lane, with nothing selected, counts as a click on
        // an empty spot. The release must be in the middle half of the lane: for y 40 and height
        // 40, from 50 to 70.
        if (nothingSelected && k.Contains(a) && std::abs(p.x - a.x) < kBandClickTolerance
            && std::abs(p.y - a.y) < kBandClickTolerance && p.y >= k.y + k.height / 4
            && p.y <= k.y + 3 * k.height / 4)
            c.SetEmptyChordPosition(c.xToGrid(p.x));
        c.SetBand(false, Point(0, 0), 0);
        c.repaint();
    }
    const int snap = (e.modifiers & kModOption) ? 0 : c.Grid();
    if (mDragState == 2 && e.button == MouseButtons::Left) {
        // The song already has its new length from the drag steps, unlike the move and copy below,
        // whose result exists only in the drag clip; hence the different last argument.
        c.History().AddAction(new PatternDragAction(&c, mPressTick, c.mPatternTick, snap), false);
    } else if (mDragState == 1) {
        if (!(e.modifiers & kModCommand))
            c.History().AddAction(new MoveAction(&c, c.DragClip(), c.DragClipStart()), true);
        else
            c.History().AddAction(new PasteAction(&c, c.DragClip(), static_cast<int>(c.DragClip().BeginTime()), true), true);
        c.DragClip().clear();
        setCursor(Pane::kArrowCursor);
    }
    if (mDragState == 2)
        setCursor(Pane::kArrowCursor);
    mDragState = 0;
    c.updateUndoRedoState(true);
}

// --- Hover ----------------------------------------------------------------------------------

void SongTrackEditor::showFlyingTick(const Point& p)
{
    // A new position overrides a hide that was put off while the menu was open.
    mHideHeld = false;
    c.SetFlyingTickX(c.tickToX(c.xToGrid(p.x)));
    c.repaint();
}

void SongTrackEditor::hideFlyingTick()
{
    // The marker stays while the context menu is open, and mHideHeld remembers that a hide was
    // asked for.
    if (mMenuShowing) {
        mHideHeld = true;
        return;
    }
    if (c.FlyingTickX() < 0)
        return;
    c.SetFlyingTickX(-1);
    c.repaint();
}

void SongTrackEditor::updatePointer(const Point& p)
{
    // An armed or running drag has chosen its own cursor, which hovering must not replace.
    if (mDragState != 0)
        return;
    const bool resize = c.PatternLane().Contains(p) && isPatternResizeReady(p);
    setCursor(resize ? Pane::kResizeLeftRightCursor : Pane::kArrowCursor);
}

void SongTrackEditor::mouseMove(MouseEvent& e)
{
    if (c.TrackRect().Contains(e.position))
        showFlyingTick(e.position);
    else
        hideFlyingTick();
    updatePointer(e.position);
}

void SongTrackEditor::mouseEnter(MouseEvent& e)
{
    showFlyingTick(e.position);
    updatePointer(e.position);
}

void SongTrackEditor::mouseLeave(MouseEvent&) { hideFlyingTick(); }

} // namespace Zorvanta
