#pragma once
// The song editor's undoable edits. Every change the song-track controller makes to the
// engine's song track and chord track is an action that can do and undo itself; the
// controller records it in an ActionManager, a history of limited length (30 for the
// song editor) with redo entries that the next recording drops, and where a repeated
// property step (velocity, transposition, position) joins the entry before it.
//
// Actions reach the tracks and the selection through the controller's SongEditHost
// facet (SongClipTrack.h) and keep clip tracks as snapshots. The history lives in memory
// only. Thread roles: [UI].
//
// The virtual operations of Action keep a fixed slot order: add new ones only at the end.

#include "base/String.h"
#include "chords/Kord.h"
#include "editor/SongClipTrack.h"

#include <cstddef>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace Zorvanta {

class Action {
public:
    explicit Action(SongEditHost* controller) : mController(controller) {}
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    virtual ~Action() = default;

    virtual void Do() = 0;
    virtual void Undo() = 0;
    // Shown after "Undo " and "Redo ".
    virtual String Name() const = 0;
    // Nothing to record.
    virtual bool IsNull() const = 0;
    // Takes the newer change into this one (and applies it): true when it did.
    virtual bool Merge(const Action* newer)
    {
        (void)newer;
        return false;
    }
    // Whether the change can only be known to be possible by doing it (a split or chop
    // the engine may refuse): the history then does it before recording it.
    virtual bool KnownByDoing() const { return false; }

protected:
    SongEditHost* mController;
};

class ActionManager {
public:
    explicit ActionManager(unsigned long limit) : mLimit(limit) {}
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager() = default;

    // Records a change and takes ownership; does it too when doIt (gestures that have
    // already changed the track record with doIt false). A null action, or one that
    // turns null by being done, is discarded; a change that merges into the newest
    // entry leaves no entry of its own.
    void AddAction(Action* action, bool doIt);
    bool CanUndo() const { return mCurrent != mEntries.end(); }
    // Forgets every entry.
    void Clear()
    {
        mEntries.clear();
        mCurrent = mEntries.end();
    }
    bool CanRedo() const { return mCurrent != mEntries.begin(); }
    void Undo();
    void Redo();
    // Empty when there is nothing to undo or redo.
    String UndoName() const;
    String RedoName() const;

    size_t size() const { return mEntries.size(); }
    // The entry Undo would use, or null.
    const Action* Current() const { return CanUndo() ? mCurrent->get() : nullptr; }

private:
    using Entries = std::list<std::unique_ptr<Action>>; // newest first
    Entries mEntries;
    unsigned long mLimit;
    Entries::iterator mCurrent = mEntries.end();
};

// Pastes a clip at a tick, remembering what it covered.
class PasteAction : public Action {
public:
    PasteAction(SongEditHost* controller, const SongClipTrack& clip, int tick, bool dragCopy);

    void Do() override;
    void Undo() override;
    String Name() const override;
    bool IsNull() const override { return mPasted.empty(); }

    const SongClipTrack& Pasted() const { return mPasted; }
    const SongClipTrack& Replaced() const { return mReplaced; }

private:
    SongClipTrack mReplaced;
    SongClipTrack mPasted;
    bool mDragCopy;
};

// Deletes (or cuts) the items of a clip: on its first run the selection the caller
// clipped, later the clip's items found again at their ticks.
class DeleteAction : public Action {
public:
    // tick -1: the clip stays where it is; else it is moved to begin at tick.
    DeleteAction(SongEditHost* controller, const SongClipTrack& clip, bool cut, int tick);

    void Do() override;
    void Undo() override;
    String Name() const override;
    bool IsNull() const override { return mContent.empty(); }

    const SongClipTrack& Content() const { return mContent; }

private:
    SongClipTrack mContent;
    bool mCut;
    bool mFirstDo = true;
};

// A drag move: the dragged items deleted at their old place, pasted at the new one.
class MoveAction : public Action {
public:
    // clip: the dragged items at their new place; startBefore: its begin time before.
    MoveAction(SongEditHost* controller, const SongClipTrack& clip, int startBefore);

    void Do() override;
    void Undo() override;
    String Name() const override;
    bool IsNull() const override { return mNull; }

private:
    DeleteAction mDelete;
    PasteAction mPaste;
    bool mNull;
};

// Replaces the chords of a span by others (an insertion, a change or a removal).
class ChordChangeAction : public Action {
public:
    using Chords = std::vector<std::pair<long, Kord>>;

    // The chord at tick becomes chord.
    ChordChangeAction(SongEditHost* controller, const Kord& chord, long tick);
    // The chords' ticks are moved so the first lies at tick; they replace the chords
    // from tick over their span (over the grid for an empty list).
    ChordChangeAction(SongEditHost* controller, const Chords& chords, long tick);

    void Do() override;
    void Undo() override;
    String Name() const override;
    bool IsNull() const override { return mBefore == mAfter; }

    // Where the change lies.
    long Tick() const { return mTick; }

private:
    void apply(const Chords& remove, const Chords& write);

    MidiChordTrack* mChordTrack;
    Chords mBefore;
    Chords mAfter;
    long mTick;
    int mGrid;
};

enum ActionType {
    kVelocityStep = 0, // selected fragments: velocity offset + value
    kVelocitySet = 1, // selected fragments: velocity offset = value
    kSplitPattern = 2, // the fragment under the value (a tick): split
    kChopPattern = 3, // the fragment under the value (a tick): chop
    kChordTranspose = 4, // selected chords: transpose by value semitones
    kChordPosition = 5, // selected chords: fingering position by value
    kEnharmonicShift = 6, // selected chords: enharmonic shift when value is not 0
};

// A property change of the selected fragments or chords, or a split or chop.
class PropertiyChangeAction : public Action {
public:
    PropertiyChangeAction(ActionType kind, int value, SongEditHost* controller);

    void Do() override;
    void Undo() override;
    String Name() const override { return mName; }
    bool IsNull() const override { return mNull; }
    bool Merge(const Action* newer) override;
    bool KnownByDoing() const override { return mKind == kSplitPattern || mKind == kChopPattern; }

    int Kind() const { return mKind; }
    // The step this entry stands for, merged steps included.
    int Value() const { return mValue; }

private:
    void doInt(int value);
    // The items of the snapshot as they are now in the engine's tracks.
    void selectSnapshot();
    bool snapshotIsSelection() const;

    SongClipTrack mSnapshot;
    int mKind;
    String mName;
    int mValue;
    int mCount = 0;
    bool mFragmentsKind;
    bool mNull = false;
    bool mPlayChord = true;
    MutablePatternTrack* mSongTrack;
};

// A finished resize of a fragment (recorded after the gesture applied it).
class PatternDragAction : public Action {
public:
    PatternDragAction(SongEditHost* controller, long from, long to, int snap);

    void Do() override;
    void Undo() override;
    String Name() const override { return "Resize Pattern"; }
    bool IsNull() const override { return mFrom == mTo; }

private:
    MutablePatternTrack* mSongTrack;
    long mFrom;
    long mTo;
    int mSnap;
};

} // namespace Zorvanta
