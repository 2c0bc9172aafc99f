// The timeline's property pop-ups (chord, pattern, song length) and the chord wheel.
//
// A pop-up is placed in track-pane coordinates and moved left so that it ends within its
// lane. Its keys go first through the song view's own keys, so the selection keeps
// moving while a pop-up shows; Tab and the arrows then swap the pop-up for the one of the
// new selection (at the next tick, not inside the pop-up's own key handler).
//
// The wheel edits the chord track live (every change of the wheel is written at its
// tick); on closing, the chord that stood there is put back first, and a confirmed
// chord is then written as one undoable change, so a cancel leaves no history entry.
#include "editor/SongTrackEditor.h"

#include "editor/ChordSelector.h"
#include "editor/Layouts.h"
#include "editor/PaneIds.h"
#include "guitar/EditorKnobs.h"
#include "looper/ChordTrack.h"
#include "looper/PatternTrack.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LinearLayout.h"
#include "ui/Popup.h"
#include "ui/RangeControl.h"

#include <algorithm>
#include <cstdio>

namespace Zorvanta {

namespace PaneId = Layouts::PaneId;

namespace {

// A properties pop-up whose own key listener sees its keys before the pop-up does.
class SongPropertiesPane : public PropertiesPane {
public:
    // The listeners in mKeyEvent come first; when they report the key as used, it is marked
    // handled and PropertiesPane never sees it. With no listener, or a false answer, the key takes
    // the normal pop-up path.
    void HandleKey(KeyEvent& e) override
    {
        if (!mKeyEvent.null() && mKeyEvent(e, this)) {
            e.handled = true;
            return;
        }
        PropertiesPane::HandleKey(e);
    }
    void CloseSoon() { closeLater(); }
};

// Yields null for a null view, an unknown id or a pane of another type, so callers need just one
// test.
template <class T> T* FindIn(Pane* view, int id) { return view ? dynamic_cast<T*>(view->FindById(id)) : nullptr; }

void SetLabel(Pane* view, int id, const char* text)
{
    if (auto* label = FindIn<ALabel>(view, id))
        label->SetText(text);
}

// The part of a path after its last '\' or '/'.
String LastName(const String& path)
{
    // "Blues/Slow.x" gives "Slow.x"; a path without a separator comes back whole, and one that
    // ends in a separator gives an empty name.
    const std::string_view v = path.View();
    const size_t slash = v.find_last_of("\\/");
    return slash == std::string_view::npos ? path : String(std::string(v.substr(slash + 1)).c_str());
}

} // namespace

// --- Placing and closing ---------------------------------------------------------------------

BasicPopupPane* SongTrackEditor::openPopup(Pane* view, Point at, const Rect& lane)
{
    // Takes over the view in every case: it becomes a subpane of the new pop-up, or is destroyed
    // and deleted when there is no track pane or it is no LinearLayout. After a null result the
    // caller must not touch the view again.
    ClosePopup();
    Pane* pane = c.TrackPane();
    auto* layout = dynamic_cast<LinearLayout*>(view);
    if (!pane || !layout) {
        if (view)
            view->Destroy();
        delete view;
        return nullptr;
    }
    layout->measure(0, 0);
    const int w = layout->MeasuredWidth();
    const int h = layout->MeasuredHeight();
    int x = at.x;
    // With a lane from 0 to 400 and a pop-up 150 wide, a wanted x of 300 would end at 450, so x
    // becomes 250. The limit to 0 comes last, so a pop-up wider than its lane still starts inside
    // the pane.
    if (x + w > lane.x + lane.width)
        x = lane.x + lane.width - w;
    x = std::max(x, 0);
    auto* popup = new SongPropertiesPane;
    popup->SetWillBeDeletedOnDestroy(true);
    popup->Create(pane, Rect(x, at.y, w, h));
    popup->AddSubpane(view, -1, popup->ContentRect());
    popup->mClosed.Add(mPopupClosed.get());
    popup->mKeyEvent.Add(mPopupKey);
    popup->SetFocus();
    mPopup = popup;
    mPopupView = view;
    return popup;
}

// Closes at once. The members are cleared and both listeners removed before Destroy, so this close
// is not taken for one by the user and does not move the focus to the song view;
// onPropertiesDestroyed ignores a pane that is no longer mPopup.
void SongTrackEditor::ClosePopup()
{
    BasicPopupPane* popup = mPopup;
    if (!popup)
        return;
    mPopup = nullptr;
    mPopupView = nullptr;
    popup->mClosed.Remove(mPopupClosed.get());
    popup->mKeyEvent.Remove(mPopupKey);
    popup->Destroy();
}

// For use while the pop-up is still handling a key. mPopup stays set until the pop-up really
// closes, and onPropertiesDestroyed clears it then.
void SongTrackEditor::closePopupSoon()
{
    if (auto* popup = dynamic_cast<SongPropertiesPane*>(mPopup))
        popup->CloseSoon();
}

void SongTrackEditor::onPropertiesDestroyed(Pane* popup)
{
    if (!popup || popup != mPopup)
        return;
    // The focus goes back to the song view only if the pop-up held it; otherwise a chord wheel
    // opened in the meantime would lose it.
    const bool focused = popup->HasFocus();
    mPopup = nullptr;
    mPopupView = nullptr;
    if (focused && c.SongView())
        c.SongView()->SetFocus();
}

// --- The three pop-ups -----------------------------------------------------------------------

void SongTrackEditor::showChordPropsPopup(const Point* at)
{
    MidiChordTrack* chords = c.ChordTrack();
    if (!chords || !c.TrackPane())
        return;
    const Rect& k = c.ChordLane();
    const std::set<int>& selection = c.ChordSelection();
    // The place is chosen in this order: the given point, the selected chords, the empty chord
    // position, and the middle of the lane if none of these exists.
    Point place(k.x + k.width / 2, k.y + k.height / 2);
    if (at) {
        place = *at;
    } else if (!selection.empty()) {
        Kord chord;
        // The selection is an ordered set of chord indexes, so its first and last elements span
        // the whole selection. Scrolling happens before tickToX, which has to work with the new
        // scroll position.
        const int first = chords->GetChordByIndex(chord, *selection.begin());
        const int last = chords->GetChordByIndex(chord, *selection.rbegin());
        place = Point(c.tickToX(c.ensurePositionVisible(first, last)), k.y + 3 * k.height / 4);
    } else if (c.EmptyChordPosition() >= 0) {
        const int p = c.EmptyChordPosition();
        c.ensurePositionVisible(p);
        // At least 1, because it divides below. A position 480 ticks past the scroll position, in
        // a lane 800 wide showing 1920 ticks, lies at 480 * 800 / 1920 = 200, to which the lane's
        // x and 21 are added.
        const int v = std::max(c.VisibleTicks(), 1);
        place = Point(static_cast<int>(static_cast<long>(p - c.ScrollPosition()) * k.width / v) + k.x + 21,
            k.y + k.height / 4 + k.height / 2);
    }
    Pane* view = Layouts::loadChordPropertiesView();
    if (!openPopup(view, place, k))
        return;
    const int n = static_cast<int>(selection.size());
    char text[48];
    if (n == 0)
        std::snprintf(text, sizeof text, "Select a chord");
    else if (n == 1)
        std::snprintf(text, sizeof text, "Chord properties");
    else
        std::snprintf(text, sizeof text, "%d chords selected", n);
    SetLabel(view, PaneId::kChordInfo, text);
    for (int id : {PaneId::kTransposeUp, PaneId::kTransposeDown, PaneId::kPositionUp, PaneId::kPositionDown}) {
        if (auto* button = FindIn<Button>(view, id)) {
            // An empty chord position also opens this pop-up, but there is no chord to change
            // then, so the buttons stay disabled.
            button->SetEnabled(n > 0);
            button->AddCommandListener(mChordPropsCommand.get());
        }
    }
}

// Each click changes the selected chords by one step through recordProperty. An unknown button
// returns before the view and the undo state are refreshed.
void SongTrackEditor::onChordPropsCommand(Pane* button)
{
    if (!button)
        return;
    switch (button->Id()) {
    case PaneId::kTransposeUp: recordProperty(kChordTranspose, 1); break;
    case PaneId::kTransposeDown: recordProperty(kChordTranspose, -1); break;
    case PaneId::kPositionUp: recordProperty(kChordPosition, 1); break;
    case PaneId::kPositionDown: recordProperty(kChordPosition, -1); break;
    default: return;
    }
    c.updateView();
    c.updateUndoRedoState(false);
}

void SongTrackEditor::showPatternPropsPopup(const Point* at)
{
    MutablePatternTrack* song = c.SongTrack();
    const std::set<int>& selection = c.PatternSelection();
    if (!song || selection.empty() || !c.TrackPane())
        return;
    const Rect& lane = c.PatternLane();
    // Starts 40 pixels right of the pattern tick, though never left of the lane, and 20 pixels
    // above the lane's top; openPopup may still move it left.
    const Point place = at ? *at : Point(std::max(lane.x, c.tickToX(c.mPatternTick) + 40), lane.y - 20);
    Pane* view = Layouts::loadPatternPropertiesView();
    BasicPopupPane* popup = openPopup(view, place, lane);
    if (!popup)
        return;
    // onPropertiesKey recognises the pattern pop-up by this id when plus or minus is pressed.
    popup->SetId(kPatternPropertiesId);
    const int n = static_cast<int>(selection.size());
    // Several patterns may differ in velocity, so the control then starts at 0; a single pattern
    // shows its own value.
    int value = 0;
    if (n > 1) {
        char text[48];
        std::snprintf(text, sizeof text, "%d patterns selected", n);
        SetLabel(view, PaneId::kPatternInfo, text);
    } else {
        const APatternTrack::FragmentInfo info = song->GetFragmentInfo(static_cast<size_t>(*selection.begin()));
        SetLabel(view, PaneId::kPatternInfo, LastName(info.pattern).c_str());
        value = info.velop;
    }
    if (auto* velocity = FindIn<RangeControl>(view, PaneId::kPatternVelocity)) {
        velocity->SetRange(-100, 100);
        velocity->SetValue(value);
        // Added after the range and the start value are set, so that filling in the control is not
        // reported as a change by the user.
        velocity->AddListener(&c);
    }
    c.SetLastVelocityValue(value);
}

void SongTrackEditor::showSongLengthPopup(const Point* at)
{
    if (!c.TrackPane())
        return;
    const Rect& ruler = c.RulerRect();
    const Point place = at ? *at : Point(c.tickToX(c.Cursor()), ruler.y + ruler.height);
    Pane* view = Layouts::loadSongLengthView();
    if (!openPopup(view, place, ruler))
        return;
    if (auto* length = FindIn<RangeControl>(view, PaneId::kSongLength)) {
        length->SetRange(1, 999);
        // Whole bars only: 8000 ticks with bars of 1920 show as 4. The lower limit of 1 guards
        // against division by a zero bar length.
        length->SetValue(static_cast<int>(c.SongLength() / std::max(c.BarLength(), 1)));
        length->AddListener(&c);
    }
    if (auto* triplets = FindIn<ToggleButton>(view, PaneId::kTriplets)) {
        triplets->setSelected(c.Knobs() && c.Knobs()->Par(PatternController::kKnobTriplets) != 0);
        triplets->AddCommandListener(mTripletsCommand.get());
    }
}

void SongTrackEditor::onShowTriplets(Pane* box)
{
    GuitarUI::Knobs* knobs = c.Knobs();
    if (!knobs)
        return;
    // The new state comes from the knob, not from the button: 0 turns to 1 and anything else to 0,
    // and the button is then set to match.
    const bool on = knobs->Par(PatternController::kKnobTriplets) == 0;
    knobs->SetPar(PatternController::kKnobTriplets, on ? 1 : 0);
    if (auto* toggle = dynamic_cast<ToggleButton*>(box))
        toggle->setSelected(on);
}

// --- Keys of the pop-ups ---------------------------------------------------------------------

bool SongTrackEditor::onPropertiesKey(const KeyEvent& e, Pane* popup)
{
    // Escape is left to the pop-up itself; false makes HandleKey pass it on to PropertiesPane.
    if (e.type == kKeyDown && e.key == kKeyEscape)
        return false;
    // By this point onKey has already acted on the key, and the rest only brings the pop-up into
    // line with the result. Keys it does not use return false and reach the pop-up's own controls.
    if (!onKey(e, popup))
        return false;
    if (IsNoteLetter(e.key) || e.key == kKeyReturn) {
        // The wheel opened by the key has the focus; the pop-up closes behind it.
        closePopupSoon();
    } else if (IsPlusKey(e.key) || IsMinusKey(e.key)) {
        if (popup && popup->Id() == kPatternPropertiesId) {
            if (auto* velocity = FindIn<RangeControl>(mPopupView, PaneId::kPatternVelocity)) {
                velocity->SetValue(velocity->GetValue() + (IsPlusKey(e.key) ? 1 : -1));
                // The value is read back from the control instead of being computed again, so the
                // stored number agrees with the one shown.
                c.SetLastVelocityValue(velocity->GetValue());
            }
        }
    } else if (e.key == kKeyTab || (e.key >= kKeyLeft && e.key <= kKeyUpArrow)) {
        if (Pane* pane = c.TrackPane())
            pane->DeferTask(this, &SongTrackEditor::reopenPopupForSelection);
    }
    return true;
}

void SongTrackEditor::reopenPopupForSelection()
{
    // The pop-up may have closed between the key and this deferred call, and then none is opened.
    if (!mPopup)
        return;
    // Closed here and not left to openPopup, since the show methods can return early and would
    // leave the pop-up of the old selection standing.
    ClosePopup();
    const bool chordLane = !c.ChordSelection().empty() || c.EmptyChordPosition() >= 0;
    if (chordLane)
        showChordPropsPopup(nullptr);
    else if (!c.PatternSelection().empty())
        showPatternPropsPopup(nullptr);
    else
        showSongLengthPopup(nullptr);
}

// --- The chord wheel -------------------------------------------------------------------------

void SongTrackEditor::openChordSelector(const Kord& chord, int tick, Point at)
{
    Pane* pane = c.TrackPane();
    Pane* root = pane ? pane->GetTopmostAncestor() : nullptr;
    if (!root)
        return;
    // The old wheel is cancelled before anything is read for the new one. That puts its original
    // chord back, so a live edit cannot be recorded below as the new wheel's start chord.
    if (mWheel) {
        ChordSelector* old = mWheel;
        onChordSelectorClosed(old, true);
        old->Close(true);
    }
    c.ensurePositionVisible(tick);
    auto* wheel = new ChordSelector;
    wheel->Connect(c.Qel(), c.Knobs());
    wheel->SetChord(chord);
    Kord now;
    // A negative result means that no chord stands at this tick; the empty chord records that, and
    // closing then removes the chord instead of restoring one.
    if (c.ChordTrack() && c.ChordTrack()->GetChord(now, tick) >= 0)
        mWheelStart = now;
    else
        mWheelStart = EmptyChord();
    // Connected after SetChord, so setting the start chord is not written to the track as a live
    // edit.
    wheel->changed.Add(mWheelChanged);
    wheel->closed.Add(mWheelClosed);
    // The wheel lives on the root: the point goes into root coordinates. Its owner index
    // holds the tick it edits (onChordChanged writes there); the tick is kept here too.
    const Point origin = pane->PositionInWorld();
    wheel->ownerIndex = tick;
    wheel->anchor = Point(at.x + origin.x, at.y + origin.y);
    mWheelTick = tick;
    mWheel = wheel;
    wheel->Create(root, Rect());
}

void SongTrackEditor::onChordSelectorClosed(ChordSelector* wheel, bool canceled)
{
    // A wheel that was already replaced or closed is ignored, so a second call for the same wheel
    // changes nothing.
    if (!wheel || wheel != mWheel)
        return;
    wheel->changed.Remove(mWheelChanged);
    wheel->closed.Remove(mWheelClosed);
    mWheel = nullptr;
    if (Pane* view = c.SongView())
        view->SetFocus();
    const Kord chosen = wheel->chord;
    if (chosen.kind() == Kord::kEmpty)
        return;
    if (chosen.isRegularKord() && ((chosen.root() & 0xFF) == 0xFF || (chosen.type() & 0xFF) == 0xFF))
        return;
    MidiChordTrack* chords = c.ChordTrack();
    if (!chords)
        return;
    // If Am stood here and the wheel went through C to G, Am is put back first; a confirmed G then
    // replaces Am, not the last live edit.
    if (mWheelStart.kind() != Kord::kEmpty)
        chords->SetChord(mWheelStart, mWheelTick);
    else
        chords->RemoveChord(mWheelTick);
    if (!canceled) {
        c.InsertChord(mWheelTick, chosen);
        return;
    }
    // The live edits selected the wheel's chord: the selection goes back with the chord.
    c.clearSelection();
    Kord restored;
    // A restored chord is selected again by its index; without one the tick becomes the empty
    // chord position.
    const int index = chords->GetChord(restored, mWheelTick);
    if (index >= 0)
        c.ChordSelection().insert(index);
    else
        c.SetEmptyChordPosition(mWheelTick);
    c.updateView();
}

void SongTrackEditor::Unwire()
{
    ClosePopup();
    // The local pointer is needed because onChordSelectorClosed clears mWheel before Close is
    // called. Cancelling also takes the live edits back.
    if (ChordSelector* wheel = mWheel) {
        onChordSelectorClosed(wheel, true);
        wheel->Close(true);
    }
}

} // namespace Zorvanta
