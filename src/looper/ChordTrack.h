#pragma once
// Zorvanta::MidiChordTrack: the song's timeline of chord changes, a list of (tick, chord)
// pairs kept as packed chord packets in a track. First in the front object's effect chain:
// while the transport runs it sends each change at its tick into the MIDI queue, so the
// guitar engine plays the following patterns with that chord; after a jump it first sends
// the chord in force (or the empty chord before the first change). A fret noise goes out
// 120 ticks before each real change (repeated chords make none), and in audition mode each
// change is also strummed.
//
// Control thread and audio thread
// -------------------------------
// The editor edits the list on its thread while process walks it on the audio thread.
// Both sides share one lock: edits and queries take it (they may wait, briefly), process
// only tries it. When the editor holds it, process sends nothing for that slice and
// marks itself to find its place again, so the next slice starts by sending the chord in
// force at its first tick: a change that fell into the skipped slice arrives one slice
// late, none is lost. Edits also mark both positions for finding again, and process keeps
// positions as indexes, never as iterators into a list that may have been reallocated.
// The change event is raised on the editing thread after the lock is released.
//
// Thread roles: process* are [audio]; everything else is [control]. Chord ticks are
// signed 32-bit; the context's ticks are 64-bit.

#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "base/MidiTrack.h"
#include "chords/Kord.h"
#include "looper/MidiEffect.h"

#include <atomic>
#include <utility>
#include <vector>

class IGuitarSynth;

namespace Zorvanta {

class MidiChordTrack : public MidiEffect {
public:
    // Holds one chord: C major (root 0, type 0, no bass, position 1, sharp root) at tick 0.
    explicit MidiChordTrack(IGuitarSynth* synth);
    ~MidiChordTrack() override;

    // [control] Keeps the context; the list's resolution becomes the context's.
    void Initialize(MidiContext* context) override;
    void Terminate() override;
    // [any] The audio thread only tries the lock for the resolution.
    void Enable() override;

    // [audio] The next slice finds its place again.
    void processStart(long tick) override;
    void processStop(long) override {}
    void processLoop(long, long) override {}
    // [audio] Sends the chords of from..to (whether enabled or not: the front object
    // decides), then the fret noises of the changes 120 ticks ahead.
    void process(long from, long to, MidiQueue& queue) override;
    bool hasEditor() override { return false; }
    void* createEditor() override { return nullptr; }
    // The context's meter and resolution, the count, then (Int32 tick, chord) records.
    bool SaveTo(OutputStream& out) override;
    // Whole or nothing: a block that ends early or is damaged leaves the list as it was
    // (false). Ticks are taken as stored, never rescaled.
    bool LoadFrom(InputStream& in) override;
    using MidiEffect::LoadFrom;
    // "MidiChordTrack"; exact name.
    void* get_interface(const char* name) override;

    // The chord's index; a chord already at tick is replaced. -1 (nothing changed) for a
    // fret chord that has no packet form.
    virtual int SetChord(const Kord& chord, long tick);
    // The index of the chord at exactly tick, -1 when none.
    virtual int GetChord(Kord& chord, long tick) const;
    virtual void RemoveChord(long tick);
    // Fills chords with every chord of from <= tick < to; returns the number of chords
    // before from.
    virtual int GetChords(long from, long to, std::vector<std::pair<long, Kord>>& chords) const;
    // The last chord before tick / the first after it: index, -1 when none.
    virtual int GetChordBefore(long tick, Kord& chord, long* position) const;
    virtual int GetChordAfter(long tick, Kord& chord, long* position) const;
    // The latest tick the list reached since it was last cleared (removals do not lower
    // it); 0 when not positive.
    virtual long GetLastChordPosition() const;
    virtual int GetChordsNum() const;
    // The tick of the chord at index, -1 when there is none.
    virtual int GetChordByIndex(Kord& chord, int index) const;
    // Edits of the chord at index, written back at its tick. Each returns SetChord's
    // index; 0 for a negative index, an unreadable chord or (transpose, position) a chord
    // that is not regular; the count for an index past the end.
    virtual int EnharmonicShiftByIndex(int index);
    virtual int TransposeByIndex(int index, int semitones);
    virtual int ChangePositionByIndex(int index, int delta);
    virtual void SetAuditionMode(bool on) { mAudition.store(on); }
    virtual void SetAuditionVelo(int velocity) { mAuditionVelocity.store(velocity); }

    // [control] Raised after every change of the chords, on the changing thread.
    Event& Changed() { return mChanged; }
    IGuitarSynth* synth() const { return mSynth; }

private:
    using Edit = bool (*)(Kord& chord, int amount);

    long ticksFor(long tick) const;
    bool chordAt(size_t index, Kord& chord) const;
    // The last chord whose converted tick is at or before tick, else the first.
    size_t lastAtOrBefore(long tick) const;
    void send(long tick, size_t index, MidiQueue& queue, bool audition) const;
    void processFN(long from, long to, MidiQueue& queue);
    int editByIndex(int index, Edit edit, int amount);
    void notifyTrackChanged();

    Event mChanged;
    MidiContext* mContext = nullptr;
    IGuitarSynth* mSynth;
    CMidiTrack mChords;
    CriticalSection mLock;
    // Audio-thread state, used under the lock.
    size_t mPlayPos = 0;
    size_t mNoisePos = 0;
    long mNextTick = 0;
    long mNextNoiseTick = 0;
    std::atomic<bool> mResync{true};
    std::atomic<bool> mNoiseResync{true};
    std::atomic<bool> mAudition{false};
    std::atomic<int> mAuditionVelocity{100};
};

} // namespace Zorvanta
