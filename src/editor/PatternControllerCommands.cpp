// The song view's buttons, chord audition through the guitar engine, the chord lane's
// position and stepping through it by beats, and the zoom buttons' repeaters.
//
// An audition is the engine's strum of a chord given with SetChordSafe: the packet 0x96
// at key 0xA1 with knob 10 as its velocity starts it, 0x86 ends it. While the song track
// plays the chord is still handed over (the engine shows it) but not strummed.
#include "editor/PatternController.h"

#include "editor/ChordSelector.h"
#include "editor/LooperViewController.h"
#include "editor/PaneIds.h"
#include "guitar/EditorKnobs.h"
#include "guitar/IGuitarSynth.h"
#include "looper/CLooper.h"
#include "looper/ChordTrack.h"
#include "plugin/IQel.h"
#include "ui/Button.h"
#include "ui/Pane.h"

#include <algorithm>

namespace Zorvanta {

namespace PaneId = Layouts::PaneId;

namespace {

constexpr int kFirstCommand = 95;
constexpr int kLastCommand = 158;
constexpr int kAuditionModes = 2; // the button steps 0, 1, 0...
constexpr long kDefaultAuditionVelocity = 80;

} // namespace

// --- Buttons ---------------------------------------------------------------------------

void PatternController::onCommand(Pane* button)
{
    if (!button || button->Id() < kFirstCommand || button->Id() > kLastCommand)
        return;
    switch (button->Id()) {
    case PaneId::kSongPlay:
        StopChord();
        toSongMode();
        if (!mContext)
            break;
        // The button toggles: any state other than kPlay starts playback, while a press during
        // kPlay asks for kStopAndKeep. The stop button asks for kStopAndReturn instead.
        if (mContext->State() != MidiContext2::kPlay) {
            toSongMode();
            mContext->SetState(MidiContext2::kPlay);
        } else {
            mContext->SetState(MidiContext2::kStopAndKeep);
            stopTrackTimer();
        }
        break;
    case PaneId::kSongStop:
        toSongMode();
        // Stop works in two stages. The first press only requests kStopAndReturn; a press once the
        // state already reads that way takes the other branch, as does a press with no context.
        // With scroll 3840 and 16 visible beats the window is 3840 to 19199, so a cursor at 5000
        // goes to 0 and one at 20000 stays.
        if (mContext && mContext->State() != MidiContext2::kStopAndReturn) {
            mContext->SetState(MidiContext2::kStopAndReturn);
        } else {
            // Already stopped: back to the start when the cursor is in view, else show it.
            if (mCursor >= mScroll && mCursor < mScroll + VisibleTicks())
                mCursor = 0;
            StopChord();
            drawPlayAt(mCursor);
            repaint();
            if (mContext)
                mContext->SetLocation(mCursor);
        }
        stopTrackTimer();
        break;
    case PaneId::kAudition:
        if (mKnobs) {
            // Anything that would step past 1 wraps to 0, so a stored value of 5 also becomes 0 on
            // the next press.
            const long next = mKnobs->Par(kKnobAuditionMode) + 1;
            mKnobs->SetPar(kKnobAuditionMode, next < kAuditionModes ? next : 0);
        }
        updateMode(button);
        break;
    case PaneId::kUndo:
    case PaneId::kRedo:
        undoOrRedo(button->Id() == PaneId::kUndo);
        updateUndoRedoState(true);
        break;
    case PaneId::kSaveSong:
        if (mInput)
            mInput->ShowSaveMenu(button);
        break;
    case PaneId::kLoadSong:
        if (mInput)
            mInput->ShowLoadDialog();
        break;
    case PaneId::kPlayPattern:
        if (!mContext)
            break;
        if (mContext->State() != MidiContext2::kPlay)
            StopChord();
        if (mContext->IsPreviewing())
            mContext->StopPreview();
        else
            mContext->PlayPreview();
        break;
    default:
        break;
    }
}

// Carries the audition knobs over to the button and the chord track. Without knobs it falls back
// to mode 0 and velocity 80.
void PatternController::updateMode(Pane* button)
{
    const long mode = mKnobs ? mKnobs->Par(kKnobAuditionMode) : 0;
    if (auto* toggle = dynamic_cast<ToggleButton*>(button)) {
        // Other values leave the button as it was, although the chord track below counts every
        // mode from 1 up as on.
        if (mode == 0 || mode == 1)
            toggle->setSelected(mode != 0);
    }
    if (mChordTrack) {
        mChordTrack->SetAuditionMode(mode >= 1);
        mChordTrack->SetAuditionVelo(static_cast<int>(mKnobs ? mKnobs->Par(kKnobAuditionVelocity) : kDefaultAuditionVelocity));
    }
}

void PatternController::setPlayPauseButton(int id, bool on)
{
    auto* button = dynamic_cast<ToggleButton*>(findInSongView(id));
    if (!button)
        return;
    // The selected state is touched only when it differs, but the caption is written on every
    // call.
    if (button->isSelected() != on)
        button->setSelected(on);
    button->setText(on ? kPauseCaption : kPlayCaption);
}

// --- Chord audition ---------------------------------------------------------------------

void PatternController::PlayChord(const Kord& chord)
{
    // Ending the previous audition first gives its strum the matching off packet before
    // mChordSounding is reused. It also means that passing an empty or unset chord simply silences
    // the current one.
    StopChord();
    if (!mSynth || chord.kind() == Kord::kEmpty)
        return;
    // An unset root or type is the byte 255 (read back as -1).
    if (chord.isRegularKord() && ((chord.root() & 0xFF) == 0xFF || (chord.type() & 0xFF) == 0xFF))
        return;
    mSynth->SetChordSafe(chord);
    // mChordSounding stays false on this path, so a later StopChord sends no off packet for a
    // strum that never started.
    if (mTrackTimer)
        return;
    const long velocity = mKnobs ? mKnobs->Par(kKnobAuditionVelocity) : kDefaultAuditionVelocity;
    // One byte per field: velocity in the third byte, key in the second, status in the lowest.
    // Velocity 80 gives 0x50A196, and the matching off packet is 0x50A186.
    mSynth->OnMidiEventSafe(static_cast<unsigned>(velocity) * 65536u + kAuditionKey * 256u + kAuditionOn);
    mChordSounding = true;
}

void PatternController::StopChord()
{
    // The flag makes this callable at any time: without a sounding audition nothing is sent.
    if (!mChordSounding)
        return;
    mChordSounding = false;
    if (!mSynth)
        return;
    // The knob is read again here, so the off packet may carry a different velocity from the strum
    // it ends; the key is the same.
    const long velocity = mKnobs ? mKnobs->Par(kKnobAuditionVelocity) : kDefaultAuditionVelocity;
    mSynth->OnMidiEventSafe(static_cast<unsigned>(velocity) * 65536u + kAuditionKey * 256u + kAuditionOff);
}

// --- The chord lane ---------------------------------------------------------------------

int PatternController::getChordPos() const
{
    // The set is ordered, so with several chords selected the highest index decides. A selection
    // takes precedence over the marked empty position, and that over the cursor.
    if (mChordTrack && !mChordSelection.empty()) {
        Kord chord;
        return mChordTrack->GetChordByIndex(chord, *mChordSelection.rbegin());
    }
    if (mEmptyChordPos >= 0)
        return mEmptyChordPos;
    return mCursor;
}

void PatternController::setChordPos(int tick)
{
    if (!mChordTrack)
        return;
    Kord chord;
    const int index = mChordTrack->GetChord(chord, tick);
    // Must come before the insert below, which would otherwise be wiped together with the old
    // selection.
    clearSelection();
    ensurePositionVisible(tick);
    if (index >= 0) {
        PlayChord(chord);
        mChordSelection.insert(index);
    } else {
        // Remembering the empty tick lets getChordPos report it and the next beat step start from
        // it.
        mEmptyChordPos = tick;
    }
    updateView();
}

void PatternController::onChordChanged(ChordSelector* selector, bool play)
{
    if (!selector || !mChordTrack)
        return;
    const Kord chord = selector->chord;
    // The selection follows the index SetChord returns, not ownerIndex; a negative result leaves
    // nothing selected.
    const int index = mChordTrack->SetChord(chord, selector->ownerIndex);
    mEmptyChordPos = -1;
    mChordSelection.clear();
    mPatternSelection.clear();
    if (index >= 0)
        mChordSelection.insert(index);
    if (play)
        PlayChord(chord);
    updateView();
}

void PatternController::handleBeatScroll(bool backward, int step, bool repeat, bool extend)
{
    // A step of zero would divide by zero in the rounding below.
    if (!mChordTrack || step <= 0)
        return;
    Kord chord;
    long start = 0;
    if (!mChordSelection.empty()) {
        // Auto-repeat ends at a selected chord: a held key runs over empty beats, and a fresh
        // press is needed to leave the chord.
        if (repeat)
            return;
        if (extend) {
            // Extending adds the neighbour just outside the selected range, by chord index rather
            // than by time. An index before the first or past the last chord leaves the selection
            // unchanged. With nothing selected, extend acts as a plain step.
            const int next = backward ? *mChordSelection.begin() - 1 : *mChordSelection.rbegin() + 1;
            if (next >= 0 && mChordTrack->GetChordByIndex(chord, next) >= 0) {
                mChordSelection.insert(next);
                updateView();
            }
            return;
        }
        start = mChordTrack->GetChordByIndex(chord, backward ? *mChordSelection.begin() : *mChordSelection.rbegin());
    } else {
        start = mEmptyChordPos >= 0 ? mEmptyChordPos : mCursor;
    }
    // Rounds down to the step, which already is the backward target when start lies between lines:
    // 1000 with step 960 gives 960. From 1920 backward gives 960, from 1000 forward gives 1920,
    // and going back from 0 is held at 0.
    long target = (start / step) * step;
    if (target == start || !backward) {
        target += backward ? -step : step;
        target = std::max<long>(0, (target / step) * step);
    }
    // A chord nearer than the grid line catches the step, so none is jumped over: forward from 960
    // with step 960 aims at 1920, but a chord at 1440 stops it there.
    long limit = 0;
    if (backward) {
        if (mChordTrack->GetChordBefore(start, chord, &limit) >= 0)
            target = std::max(target, limit);
    } else {
        if (mChordTrack->GetChordAfter(start, chord, &limit) >= 0)
            target = std::min(target, limit);
    }
    // Without this, a step that goes nowhere, such as backward at tick 0, would audition the same
    // chord again.
    if (target == getChordPos())
        return;
    setChordPos(static_cast<int>(target));
}

// --- The preview strip ------------------------------------------------------------------

void PatternController::ActivatePreview(MouseEvent& e)
{
    // Any event handed in switches the engine to the preview mode; only a left double-click goes
    // on to reveal the pattern.
    if (mQel && mQel->GetPar(kQelPatternMode) != kLibraryPlayMode)
        mQel->SetPar(kQelPatternMode, kLibraryPlayMode);
    if (e.type != kMouseDown || e.button != MouseButtons::Left || e.clickCount != 2)
        return;
    if (!mPreviewPlayer || !mLibrary)
        return;
    IZVSSExDurnhelm::Pattern pattern;
    if (mPreviewPlayer->GetCurrentPattern(&pattern))
        mLibrary->RevealPatternInTree(String(pattern.text), "", true);
}

// --- Repeater ---------------------------------------------------------------------------

PatternController::Repeater::Repeater(PatternController* owner, Operation operation)
    : mOwner(owner), mOperation(operation)
{
}

PatternController::Repeater::~Repeater() { Detach(); }

void PatternController::Repeater::Attach(Pane* button)
{
    // Detaching first keeps the repeater listening to at most one button and stops timers still
    // running on the old one.
    Detach();
    mButton = button;
    if (mButton)
        mButton->AddMouseListener(this);
}

void PatternController::Repeater::Detach()
{
    if (!mButton)
        return;
    // The timers are stopped through mButton, so this has to precede clearing it.
    stop();
    mButton->RemoveMouseListener(this);
    mButton = nullptr;
}

void PatternController::Repeater::mouseDown(MouseEvent& e)
{
    ZV_ASSERT(mButton); // talkerPane
    if (e.button != MouseButtons::Left)
        return;
    stop();
    (mOwner->*mOperation)();
    mStart.Start(*mButton, kDelayMs);
}

void PatternController::Repeater::mouseUp(MouseEvent&) { stop(); }
void PatternController::Repeater::mouseLeave(MouseEvent&) { stop(); }

void PatternController::Repeater::started()
{
    if (!mButton)
        return;
    // The delay timer has done its part and hands over to the faster one. A button held for 750 ms
    // runs the operation at about 0, 500, 600 and 700 ms.
    mStart.Stop(*mButton);
    mRepeating = true;
    // Armed before the operation runs, so an operation that detaches this repeater also stops the
    // new timer.
    mRepeat.Start(*mButton, kPeriodMs);
    (mOwner->*mOperation)();
}

void PatternController::Repeater::repeat()
{
    if (mRepeating)
        (mOwner->*mOperation)();
}

void PatternController::Repeater::stop()
{
    if (mButton) {
        mStart.Stop(*mButton);
        mRepeat.Stop(*mButton);
    }
    mRepeating = false;
}

} // namespace Zorvanta

namespace Zorvanta {

// --- History -----------------------------------------------------------------------------

void PatternController::undoOrRedo(bool undo)
{
    // Leaves the buttons' enabled state to the caller, which follows up with updateUndoRedoState.
    if (undo)
        mHistory.Undo();
    else
        mHistory.Redo();
}

void PatternController::updateUndoRedoState(bool repaintToo)
{
    if (Pane* undo = findInSongView(PaneId::kUndo))
        undo->SetEnabled(mHistory.CanUndo());
    if (Pane* redo = findInSongView(PaneId::kRedo))
        redo->SetEnabled(mHistory.CanRedo());
    if (repaintToo)
        repaint();
}

void PatternController::InsertChord(const Kord& chord)
{
    const int grid = std::max(mGrid, 1);
    // Rounds to the nearest grid line, halves upward: with grid 960 a cursor at 1400 gives 960 and
    // one at 1440 gives 1920. The lower bound of 1 on the grid prevents a division by zero.
    InsertChord(grid * ((mCursor + grid / 2) / grid), chord);
}

void PatternController::InsertChord(int tick, const Kord& chord)
{
    if (!mChordTrack)
        return;
    mHistory.AddAction(new ChordChangeAction(this, chord, tick), true);
    Kord found;
    // Looked up by tick after the action has been added, since the chord's index is not known
    // beforehand; if no chord is found, nothing is selected.
    const int index = mChordTrack->GetChord(found, tick);
    mPatternSelection.clear();
    mChordSelection.clear();
    mEmptyChordPos = -1;
    if (index >= 0)
        mChordSelection.insert(index);
    updateUndoRedoState(false);
    updateView();
}

} // namespace Zorvanta
