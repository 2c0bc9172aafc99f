/*
 * Turns edits of the song into objects that can apply and reverse themselves, and keeps these in a
 * bounded history. Paste, chord and property actions read what they will overwrite in their
 * constructors, so they must be built before the track changes. Indices shift as the tracks are
 * edited, so snapshots hold ticks, and Do and Undo look up the current indices again. Deletions
 * take the host's selection sets as input and pastes leave their result there; chord changes,
 * property steps and resizes call the tracks directly.
 */
#include "editor/SongActions.h"

#include "base/Assert.h"
#include "looper/ChordTrack.h"

#include <algorithm>
#include <iterator>

namespace Zorvanta {

// ---------------------------------------------------------------------------------------
// ActionManager

void ActionManager::AddAction(Action* action, bool doIt)
{
    // Ownership is taken before any test, so each early return below also frees the action.
    std::unique_ptr<Action> a(action);
    if (!a || a->IsNull())
        return;
    if (doIt && a->KnownByDoing()) {
        // A split or chop the engine refuses turns null only here; the track is then
        // unchanged and nothing is recorded.
        a->Do();
        if (a->IsNull())
            return;
        // The change is in the track now; leaving the flag set would apply it again below.
        doIt = false;
    }
    // The list is newest first, so the entries before mCurrent are undone ones waiting for redo,
    // and a new change drops them. With C, B, A and mCurrent at B, C goes and B becomes the front.
    mEntries.erase(mEntries.begin(), mCurrent);
    mCurrent = mEntries.begin();
    if (mLimit == 0) {
        // A history that keeps nothing still applies the change.
        if (doIt)
            a->Do();
        mEntries.clear();
        mCurrent = mEntries.end();
        return;
    }
    // Merge applies the newer change itself, so after a success nothing is left to do and the
    // action is freed. Changes already in the track are not offered, since Merge would apply them
    // twice.
    if (doIt && CanUndo() && (*mCurrent)->Merge(a.get()))
        return;
    // Needed after the move into the list. The new entry is at the front and the limit is at least
    // 1 here, so the trimming cannot remove it.
    Action* recorded = a.get();
    mEntries.push_front(std::move(a));
    mCurrent = mEntries.begin();
    if (mEntries.size() > mLimit)
        mEntries.erase(std::next(mEntries.begin(), static_cast<long>(mLimit)), mEntries.end());
    if (doIt)
        recorded->Do();
}

void ActionManager::Undo()
{
    if (!CanUndo())
        return;
    (*mCurrent)->Undo();
    ++mCurrent;
}

void ActionManager::Redo()
{
    if (!CanRedo())
        return;
    // With C, B, A recorded and C undone, mCurrent is at B; stepping back first makes C current
    // again.
    --mCurrent;
    (*mCurrent)->Do();
}

String ActionManager::UndoName() const
{
    return CanUndo() ? (*mCurrent)->Name() : String();
}

String ActionManager::RedoName() const
{
    return CanRedo() ? (*std::prev(Entries::const_iterator(mCurrent)))->Name() : String();
}

// ---------------------------------------------------------------------------------------
// PasteAction

namespace {

// Selects the engine's items of a clip: chords at its ticks, fragments overlapping it.
void SelectOverlapping(SongEditHost* host, const SongClipTrack& clip)
{
    // chordsSelection empties its output set itself while patternsSelectionEx only adds, hence the
    // explicit clear for the fragments.
    clip.chordsSelection(host->EditChordTrack(), host->ChordSelection());
    host->PatternSelection().clear();
    clip.patternsSelectionEx(host->EditSongTrack(), host->PatternSelection());
}

String WithSuffix(const char* name, const SongClipTrack& clip)
{
    String s(name);
    s += clip.ContentSuffix();
    return s;
}

} // namespace

PasteAction::PasteAction(SongEditHost* controller, const SongClipTrack& clip, int tick, bool dragCopy)
    : Action(controller)
    , mDragCopy(dragCopy)
{
    // No MIDI is needed in the copy: a paste asks the library for the pattern again by style and
    // name.
    mPasted.CopyStripMidi(clip);
    if (tick != mPasted.BeginTime())
        mPasted.Move(tick - mPasted.BeginTime(), 0);
    if (mPasted.empty())
        return;
    std::set<int> covered;
    mPasted.chordsSelection(controller->EditChordTrack(), covered);
    mReplaced.collectChords(controller->EditChordTrack(), covered);
    // The next call adds to the set; chord indices left in it would be taken for fragment indices.
    covered.clear();
    mPasted.patternsSelectionEx(controller->EditSongTrack(), covered);
    mReplaced.collectPatterns(controller->EditSongTrack(), controller->EditPatternSource(), covered, true);
}

void PasteAction::Do()
{
    mController->paste(mPasted, static_cast<int>(mPasted.BeginTime()));
    mController->updateView();
}

void PasteAction::Undo()
{
    SelectOverlapping(mController, mPasted);
    mController->deleteSelection();
    // Whatever still overlaps the old spans goes too, so the replaced items return whole and not
    // on top of remains.
    SelectOverlapping(mController, mReplaced);
    mController->deleteSelection();
    mController->paste(mReplaced, static_cast<int>(mReplaced.BeginTime()));
    mController->clearSelection();
    mController->updateView();
}

String PasteAction::Name() const
{
    return WithSuffix(mDragCopy ? "Drag copy" : "Paste", mPasted);
}

// ---------------------------------------------------------------------------------------
// DeleteAction

DeleteAction::DeleteAction(SongEditHost* controller, const SongClipTrack& clip, bool cut, int tick)
    : Action(controller)
    , mCut(cut)
{
    mContent.CopyStripMidi(clip);
    // A drag passes its clip at the new place: beginning at 1920 with tick 960, the copy moves
    // back by 960.
    if (tick >= 0)
        mContent.Move(tick - mContent.BeginTime(), 0);
}

void DeleteAction::Do()
{
    // The first run deletes what the host has selected; a redo cannot rely on that selection and
    // finds the items by their ticks.
    if (!mFirstDo) {
        mContent.chordsSelection(mController->EditChordTrack(), mController->ChordSelection());
        mContent.patternsSelection(mController->EditSongTrack(), mController->PatternSelection());
    }
    mController->deleteSelection();
    mController->updateView();
    mFirstDo = false;
}

void DeleteAction::Undo()
{
    mController->paste(mContent, static_cast<int>(mContent.BeginTime()));
    mController->updateView();
}

String DeleteAction::Name() const
{
    return WithSuffix(mCut ? "Cut" : "Delete", mContent);
}

// ---------------------------------------------------------------------------------------
// MoveAction

MoveAction::MoveAction(SongEditHost* controller, const SongClipTrack& clip, int startBefore)
    : Action(controller)
    , mDelete(controller, clip, false, startBefore)
    , mPaste(controller, clip, static_cast<int>(clip.BeginTime()), true)
    , mNull(clip.BeginTime() == startBefore || clip.empty())
{
}

void MoveAction::Do()
{
    // Deletion must come first: its first run takes the live selection, which the paste replaces
    // with the new copy.
    mDelete.Do();
    mPaste.Do();
}

void MoveAction::Undo()
{
    // Reverse order: the target is restored before the dragged items return to their old place,
    // which may overlap it.
    mPaste.Undo();
    mDelete.Undo();
}

String MoveAction::Name() const
{
    return WithSuffix("Drag move", mDelete.Content());
}

// ---------------------------------------------------------------------------------------
// ChordChangeAction

ChordChangeAction::ChordChangeAction(SongEditHost* controller, const Kord& chord, long tick)
    : Action(controller)
    , mChordTrack(controller->EditChordTrack())
    , mTick(tick)
    , mGrid(controller->Grid())
{
    mAfter.emplace_back(tick, chord);
    if (mChordTrack)
        mChordTrack->GetChords(tick, tick + 1, mBefore);
}

ChordChangeAction::ChordChangeAction(SongEditHost* controller, const Chords& chords, long tick)
    : Action(controller)
    , mChordTrack(controller->EditChordTrack())
    , mAfter(chords)
    , mTick(tick)
    , mGrid(controller->Grid())
{
    long end = tick + mGrid + 1;
    if (!mAfter.empty()) {
        // Taken before the loop, which changes the front element. Chords at 100 and 580 with tick
        // 960 become 960 and 1440, and the span read for undo ends at 1441.
        const long first = mAfter.front().first;
        end = tick + (mAfter.back().first - first) + 1;
        for (auto& c : mAfter)
            c.first += tick - first;
    }
    if (mChordTrack)
        mChordTrack->GetChords(tick, end, mBefore);
}

void ChordChangeAction::apply(const Chords& remove, const Chords& write)
{
    if (!mChordTrack)
        return;
    // Old chords go first, so those without a counterpart in the new list vanish and a chord
    // written at the same tick is not removed again.
    for (const auto& c : remove)
        mChordTrack->RemoveChord(c.first);
    mController->ChordSelection().clear();
    for (const auto& c : write) {
        const int index = mChordTrack->SetChord(c.second, c.first);
        if (index >= 0)
            mController->ChordSelection().insert(index);
    }
}

void ChordChangeAction::Do() { apply(mBefore, mAfter); }

void ChordChangeAction::Undo() { apply(mAfter, mBefore); }

String ChordChangeAction::Name() const
{
    if (mAfter.empty())
        return "Delete Chord";
    return mBefore.empty() ? "Insert Chord" : "Change Chord";
}

// ---------------------------------------------------------------------------------------
// PropertiyChangeAction

namespace {

const char* PropertyName(int kind, int value, int count)
{
    switch (kind) {
    case kVelocityStep:
        return value >= 1 ? "Increment Velocity" : "Decrement Velocity";
    case kVelocitySet:
        return "Change Velocity";
    case kSplitPattern:
        return "Split Pattern";
    case kChopPattern:
        return "Chop Pattern";
    case kChordTranspose:
        return count > 1 ? "Chords Transpose" : "Chord Transpose";
    case kChordPosition:
        return count > 1 ? "Chords Position" : "Chord Position";
    default:
        return "Enharmonic Shift";
    }
}

} // namespace

PropertiyChangeAction::PropertiyChangeAction(ActionType kind, int value, SongEditHost* controller)
    : Action(controller)
    , mKind(kind)
    , mValue(value)
    , mFragmentsKind(kind <= kChopPattern)
    , mSongTrack(controller->EditSongTrack())
{
    // Fragment kinds must keep numbers up to kChopPattern: that comparison decides which track is
    // snapshotted and selected.
    if (mFragmentsKind) {
        std::set<int> fragments = controller->PatternSelection();
        if ((kind == kSplitPattern || kind == kChopPattern) && mSongTrack) {
            // What a split or chop changes is the fragment under the tick, selected or
            // not: that is what undo must give back.
            bool inGap = true;
            const size_t index = mSongTrack->FragmentAt(value, &inGap);
            fragments.clear();
            if (!inGap)
                fragments.insert(static_cast<int>(index));
        }
        mSnapshot.collectPatterns(mSongTrack, controller->EditPatternSource(), fragments, false);
        mCount = static_cast<int>(fragments.size());
    } else {
        mSnapshot.collectChords(controller->EditChordTrack(), controller->ChordSelection());
        mCount = static_cast<int>(controller->ChordSelection().size());
    }
    // Fixed here: a merge changes mValue but leaves the name of the first step.
    mName = PropertyName(kind, value, mCount);
}

void PropertiyChangeAction::selectSnapshot()
{
    // Only the snapshot's own kind stays selected, so that the undo's deletion takes
    // nothing else with it.
    mController->PatternSelection().clear();
    mController->ChordSelection().clear();
    // The overlap search matters after a split or chop: it selects all the pieces lying in the old
    // fragment's span.
    if (mFragmentsKind)
        mSnapshot.patternsSelectionEx(mSongTrack, mController->PatternSelection());
    else
        mSnapshot.chordsSelection(mController->EditChordTrack(), mController->ChordSelection());
}

void PropertiyChangeAction::doInt(int v)
{
    MidiChordTrack* chords = mController->EditChordTrack();
    const std::set<int> fragments = mController->PatternSelection();
    const std::set<int> selectedChords = mController->ChordSelection();
    switch (mKind) {
    case kVelocityStep:
    case kVelocitySet:
        if (mSongTrack) {
            for (int index : fragments) {
                // A step adds to each fragment's own offset: v 5 turns 10 into 15 and -3 into 2,
                // while a set gives both 5.
                const int current = mSongTrack->GetFragmentInfo(static_cast<size_t>(index)).velop;
                mSongTrack->SetFragmentVelop(index, mKind == kVelocityStep ? v + current : v);
            }
        }
        break;
    case kSplitPattern: {
        const int index = mSongTrack ? mSongTrack->SplitPattern(v) : -1;
        if (index < 0) {
            // AddAction sees this after Do and drops the action unrecorded.
            mNull = true;
        } else {
            mController->PatternSelection().clear();
            mController->PatternSelection().insert(index);
        }
        break;
    }
    case kChopPattern: {
        int first = 0;
        int last = -1;
        if (!mSongTrack || !mSongTrack->ChopPattern(v, first, last)) {
            mNull = true;
        } else {
            mController->PatternSelection().clear();
            for (int i = first; i <= last; ++i)
                mController->PatternSelection().insert(i);
        }
        break;
    }
    case kChordTranspose:
    case kChordPosition:
    case kEnharmonicShift:
        if (chords) {
            for (int index : selectedChords) {
                if (mKind == kChordTranspose)
                    chords->TransposeByIndex(index, v);
                else if (mKind == kChordPosition)
                    chords->ChangePositionByIndex(index, v);
                else if (v != 0)
                    chords->EnharmonicShiftByIndex(index);
            }
        }
        break;
    default:
        break;
    }
    // A single transposed or repositioned chord is sounded. The flag is cleared after each run and
    // set again by Merge, so a later redo stays silent.
    if (mPlayChord && (mKind == kChordTranspose || mKind == kChordPosition) && chords && selectedChords.size() == 1) {
        Kord k;
        if (chords->GetChordByIndex(k, *selectedChords.begin()) >= 0)
            mController->PlayChord(k);
    }
    mPlayChord = false;
}

void PropertiyChangeAction::Do()
{
    selectSnapshot();
    doInt(mValue);
    mController->updateView();
}

void PropertiyChangeAction::Undo()
{
    selectSnapshot();
    // The snapshot carries the old fragment infos and chords, so deleting and pasting restores the
    // properties without computing an inverse step.
    mController->deleteSelection();
    mController->paste(mSnapshot, static_cast<int>(mSnapshot.BeginTime()));
    mController->updateView();
}

bool PropertiyChangeAction::snapshotIsSelection() const
{
    std::set<int> items;
    if (mFragmentsKind) {
        mSnapshot.patternsSelection(mSongTrack, items);
        return items == mController->PatternSelection();
    }
    mSnapshot.chordsSelection(mController->EditChordTrack(), items);
    return items == mController->ChordSelection();
}

bool PropertiyChangeAction::Merge(const Action* newer)
{
    const auto* other = dynamic_cast<const PropertiyChangeAction*>(newer);
    // Joining is right only while the selection is still the snapshot's items; otherwise undoing
    // this entry would miss items the newer step changed.
    if (!other || other->mKind != mKind || mKind == kSplitPattern || mKind == kChopPattern || !snapshotIsSelection())
        return false;
    const int w = other->mValue;
    switch (mKind) {
    case kVelocityStep:
        mValue = std::clamp(mValue + w, -100, 100);
        break;
    case kVelocitySet:
        mValue = w;
        break;
    case kChordTranspose:
        mValue = (mValue + w) % 12;
        break;
    case kChordPosition:
        mValue = std::clamp(mValue + w, -4, 4);
        break;
    default:
        // Two shifts of 1 store 0, for which a redo leaves the chords alone.
        mValue = (mValue + w) % 2;
        break;
    }
    mPlayChord = true;
    // Just the new step is applied to the live items, while mValue holds the sum for redo:
    // velocity steps 5 and 3 store 8 and add 3 now.
    doInt(w);
    mController->updateView();
    return true;
}

// ---------------------------------------------------------------------------------------
// PatternDragAction

PatternDragAction::PatternDragAction(SongEditHost* controller, long from, long to, int snap)
    : Action(controller)
    , mSongTrack(controller->EditSongTrack())
    , mFrom(from)
    , mTo(to)
    , mSnap(snap)
{
}

void PatternDragAction::Do()
{
    ZV_ASSERT(mSongTrack != 0);
    mSongTrack->AddFragmentLength(static_cast<int>(mFrom), static_cast<int>(mTo - mFrom), mSnap);
}

void PatternDragAction::Undo()
{
    ZV_ASSERT(mSongTrack != 0);
    // A resize from 1920 to 2880 is done as +960 at 1920 and reversed as -960 at 2880.
    mSongTrack->AddFragmentLength(static_cast<int>(mTo), static_cast<int>(mFrom - mTo), mSnap);
}

} // namespace Zorvanta
