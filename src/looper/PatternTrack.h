#pragma once
// looper::PatternTrack: the song track. An ordered list of fragments, each a library
// pattern looped from its start tick to its end tick (at half, normal or double speed,
// with a velocity offset), edited by the song-track editor and played against the host
// transport through one loop engine; gaps are silent. It also renders one fragment for
// display, a range for the song's MIDI export and the whole song as a track.
//
// Control thread and audio thread
// -------------------------------
// The editor edits on its thread; process, processStart and processInput run on the
// audio thread.
//   * The fragment list is guarded by the track lock (recursive). Every edit holds it for
//     its whole run; an insertion holds it from a successful BeginInsertion to
//     EndInsertion (use InsertionGuard, which always ends it). The audio thread only
//     tries the lock, when it must look a fragment up: when it cannot have it, the
//     fragment under way plays on unchanged, and with none under way the rest of the
//     slice is silent and the position still advances; the lookup happens again at the
//     next slice.
//   * The fragment being played is copied into the player's own track, whose capacity the
//     editing side reserves (under the player's lock, before it lets go of the track lock)
//     for the largest fragment in the list, so the copy never allocates. A fragment that
//     would not fit (none should) plays as silence.
//   * An edit sets the changed flag; the next slice looks the fragment up again, keeps an
//     unchanged fragment playing without a restart and takes a new velocity offset at once.
//   * Loading a state parses it completely first and swaps the new list in under the lock;
//     a block that is damaged anywhere leaves the song as it was.
//   * Listeners: see PatternPlayer.h; playingAt and startPlaying come from the audio thread.
//
// Thread roles: process, processStart, processStop, processLoop and processInput are
// [audio]; getCurrentTick is [any]; everything else is [control].
//
// Positions are signed 64-bit ticks of the song track's processing context (960 per
// quarter note in the front object); the state stores them as quarter notes in 64-bit
// floating point and rounds them back to the nearest tick.

#include "base/CriticalSection.h"
#include "base/Delegate.h"
#include "base/MidiTrack.h"
#include "base/String.h"
#include "looper/Looper.h"
#include "looper/Pattern.h"
#include "looper/PatternPlayer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

// The song track as the editor reads it.
class APatternTrack {
public:
    struct FragmentInfo {
        long begin = 0;
        long length = 0;
        Zorvanta::String style;
        Zorvanta::String pattern;
        int tempoType = 0;
        int velop = 0;
    };

    virtual size_t FragmentCount() const = 0;
    // The first fragment whose end lies after tick (the count when none does); outside
    // tells whether there is none or it starts after tick.
    virtual size_t FragmentAt(long tick, bool* outside) const = 0;
    // The largest long for an index out of range.
    virtual long FragmentBegin(size_t index) const = 0;
    virtual long FragmentEnd(size_t index) const = 0;
    // An empty description for an index out of range.
    virtual FragmentInfo GetFragmentInfo(size_t index) const = 0;
    // The fragment's events as loaded (not tied); empty for an index out of range.
    virtual Zorvanta::CMidiTrack GetFragment(size_t index) const = 0;
    // The fragment as it plays, at song ticks, velocities as stored.
    virtual void GetFragmentCopy(size_t index, Zorvanta::CMidiTrack& out) const = 0;
    // Raised after every change, on the changing thread.
    virtual Zorvanta::Event& Changed() = 0;

protected:
    ~APatternTrack() = default;
};

class MutablePatternTrack : public APatternTrack {
public:
    // The natural length of a fragment of this pattern and tempo type; 0 for a pattern
    // that is empty or cannot be read.
    virtual int PatternLength(const Zorvanta::Pattern& pattern, const char* style, const char* name, int tempoType) = 0;
    // False when the track is busy (nothing done; do not call EndInsertion). Otherwise
    // the fragment under start is split so the insertion can go in, and the track stays
    // locked until EndInsertion.
    virtual bool BeginInsertion(int start, int end) = 0;
    // The new fragment's index, -1 when it was refused (no length).
    virtual int InsertPattern(int position, const Zorvanta::Pattern& pattern, const FragmentInfo& info,
        bool keepFollowing) = 0;
    // Ends an insertion and notifies; nothing when none is open.
    virtual void EndInsertion() = 0;
    virtual bool DeletePattern(int tick) = 0;
    virtual bool CanSplitPattern(int tick) = 0;
    virtual int SplitPattern(int tick) = 0;
    virtual bool CanChopPattern(int tick) = 0;
    virtual bool ChopPattern(int tick, int& first, int& last) = 0;
    virtual bool GetFragmentStyleName(size_t index, Zorvanta::String& style, Zorvanta::String& name) const = 0;
    virtual int AddFragmentLength(int tick, int delta, int grid) = 0;
    virtual int MoveFragment(int tick, int delta, int grid) = 0;
    virtual bool DeleteFragments(const std::set<int>& indexes) = 0;
    virtual int MoveFragments(const std::set<int>& indexes, int delta, int grid) = 0;
    virtual bool FragmentsAt(long from, long to, std::set<int>& indexes) const = 0;
    virtual bool SetFragmentVelopAt(int tick, int velop) = 0;
    virtual void SetFragmentVelop(int index, int velop) = 0;
    virtual void setCurrentTick(long tick) = 0;
    virtual void ProcessToTrack(Zorvanta::CMidiTrack& out, long from, long to) = 0;

protected:
    ~MutablePatternTrack() = default;
};

namespace looper {

class PatternTrack : public BasicPatternPlayer, public MutablePatternTrack {
public:
    // One pattern looped over [from, until).
    class Fragment {
    public:
        Fragment() = default;
        // An empty fragment; from must be less than until.
        Fragment(long from, long until);
        // A fragment of a library pattern at position with its natural length.
        Fragment(const Zorvanta::Pattern& pattern, long position, const ProcessContext* context, int tempoType);

        long Length() const { return until - from; }
        void setFrom(long v) { from = v; }
        void setUntil(long v) { until = v; }
        void setLength(long length) { until = from + length; }
        // One pass of the pattern in context ticks; 0 for an empty pattern.
        long PatternLength(const ProcessContext* context) const;
        // Where an offline render of the fragment ends: after at most the most passes a
        // fragment renders, since each pass is a copy of the pattern and a damaged song's
        // few-tick pattern over a long span would take all memory.
        long RenderUntil(const ProcessContext* context) const;

        long from = 0;
        long until = 0;
        Zorvanta::String style;
        Zorvanta::String pattern;
        Zorvanta::CMidiTrack track; // as loaded, adjusted for the tempo type
        int tempoType = Zorvanta::Looper::kNormalTempo;
        int velop = 0;
        Zorvanta::CMidiTrack tiedTrack; // what plays
        // Changes whenever the events are (re)made; copies share it.
        uint64_t contentId = 0;

        void makeTied();
    };

    // Plays the fragment under the song position through one loop engine.
    class Player {
    public:
        explicit Player(Zorvanta::LooperParameters* parameters) : mParameters(parameters) {}
        ~Player();

        // [control] A new loop engine over context (none for null); position 0.
        void setContext(ProcessContext* context);
        // [control] Room for a fragment of that many events, taken under the player lock.
        void reserve(size_t events);
        // [audio] Starts playing the fragment (next: its legato successor, or null). False
        // when the player lock was busy; the player then covers nothing.
        bool set(const Fragment& fragment, const Fragment* next);
        // [audio] Silence over [from, until).
        bool setEmpty(long from, long until);
        // [audio] Keeps the fragment playing with a new velocity offset and limit.
        void refresh(const Fragment& fragment, const Fragment* next);
        void process(long from, long to, ProcessContext& out);
        bool processPitchWheel(long tick, int value);
        bool IsNewPattern(const Fragment& fragment) const;
        bool covers(long tick) const { return mStart <= tick && tick < mEnd; }
        long end() const { return mEnd; }

        long currentTick() const { return mCurrentTick.load(std::memory_order_relaxed); }
        // [control] Moves the position; the engine restarts.
        void setCurrentTick(long tick);
        void setPosition(long tick) { mCurrentTick.store(tick, std::memory_order_relaxed); }
        bool hasEngine() const { return mEngine != nullptr; }
        void forget() { mStart = mEnd = 0; }

    private:
        static long LimitFor(const Fragment& fragment, const Fragment* next);

        Zorvanta::CMidiTrack mTrack;
        Zorvanta::CriticalSection mLock;
        std::unique_ptr<Zorvanta::Looper> mEngine;
        long mStart = 0;
        long mEnd = 0;
        uint64_t mContentId = 0;
        std::atomic<long> mCurrentTick{0};
        int mVelop = 0;
        Zorvanta::LooperParameters* mParameters;
    };

    // Holds an insertion open for a scope and always ends it.
    class InsertionGuard {
    public:
        InsertionGuard(MutablePatternTrack& track, int start, int end)
            : m_track(track)
            , m_open(track.BeginInsertion(start, end))
        {
        }
        ~InsertionGuard()
        {
            if (m_open)
                m_track.EndInsertion();
        }
        InsertionGuard(const InsertionGuard&) = delete;
        InsertionGuard& operator=(const InsertionGuard&) = delete;
        bool isOpen() const { return m_open; }

    private:
        MutablePatternTrack& m_track;
        bool m_open;
    };

    static constexpr uint32_t kStateVersion = 3;

    // parameters: shared (the preview player's), not owned; may be null.
    explicit PatternTrack(Zorvanta::LooperParameters* parameters);
    ~PatternTrack() override;

    // MidiEffect
    void Enable() override;
    void Disable() override;
    void processStart(long tick) override;
    void process(long from, long to, Zorvanta::MidiQueue& queue) override;
    void processInput(Zorvanta::MidiQueue& queue) override;
    bool SaveTo(Zorvanta::OutputStream& out) override;
    bool LoadFrom(Zorvanta::InputStream& in) override;
    using BasicPatternPlayer::LoadFrom;
    // "APatternTrack" and "MutablePatternTrack" give the same facet; then the base names.
    void* get_interface(const char* name) override;
    void connect() override;
    void disconnect() override;

    // AbstractPatternPlayer
    bool SaveTrack(Zorvanta::OutputStream& out, int bars) override;
    int GetMeasures(Zorvanta::CMidiTrack* track) override;
    long GetLastTick(Zorvanta::CMidiTrack* track) override;
    long getCurrentTick() override { return mPlayer.currentTick(); }
    long getCurrentLoopTick() override { return 0; }
    bool isThru() const override { return false; }
    bool isEnabled() const override { return IsEnabled(); }

    // APatternTrack
    size_t FragmentCount() const override;
    size_t FragmentAt(long tick, bool* outside) const override;
    long FragmentBegin(size_t index) const override;
    long FragmentEnd(size_t index) const override;
    FragmentInfo GetFragmentInfo(size_t index) const override;
    Zorvanta::CMidiTrack GetFragment(size_t index) const override;
    void GetFragmentCopy(size_t index, Zorvanta::CMidiTrack& out) const override;
    Zorvanta::Event& Changed() override { return mChanged; }

    // MutablePatternTrack
    int PatternLength(const Zorvanta::Pattern& pattern, const char* style, const char* name, int tempoType) override;
    bool BeginInsertion(int start, int end) override;
    int InsertPattern(int position, const Zorvanta::Pattern& pattern, const FragmentInfo& info, bool keepFollowing) override;
    void EndInsertion() override;
    bool DeletePattern(int tick) override;
    bool CanSplitPattern(int tick) override;
    int SplitPattern(int tick) override;
    bool CanChopPattern(int tick) override;
    bool ChopPattern(int tick, int& first, int& last) override;
    bool GetFragmentStyleName(size_t index, Zorvanta::String& style, Zorvanta::String& name) const override;
    int AddFragmentLength(int tick, int delta, int grid) override;
    int MoveFragment(int tick, int delta, int grid) override;
    bool DeleteFragments(const std::set<int>& indexes) override;
    int MoveFragments(const std::set<int>& indexes, int delta, int grid) override;
    bool FragmentsAt(long from, long to, std::set<int>& indexes) const override;
    bool SetFragmentVelopAt(int tick, int velop) override;
    void SetFragmentVelop(int index, int velop) override;
    void setCurrentTick(long tick) override { mPlayer.setCurrentTick(tick); }
    void ProcessToTrack(Zorvanta::CMidiTrack& out, long from, long to) override;

    // Offered to the front object; the song track never raises it.
    Zorvanta::Event& Ended() { return mEnded; }

private:
    using Fragments = std::vector<Fragment>;

    // Under the track lock: the index of the fragment under tick, or -1.
    long underTick(long tick) const;
    size_t findPosition(long tick) const;
    const Fragment* successorOf(size_t index) const;
    // Under the track lock, at the end of every change: the player's room.
    void commit();
    void notifyTrackChanged();
    void split(size_t index, long at);
    long moveGroup(const std::set<int>& indexes, int delta, int grid);

    Fragments mFragments;
    mutable Zorvanta::CriticalSection mTrackLock;
    std::atomic<bool> mDirty{false}; // the changed flag: set by edits, cleared by a lookup
    int mInsertionDepth = 0; // used by the lock's owner only
    Zorvanta::CMidiTrack mMeasureTrack;
    Zorvanta::LooperParameters* mParameters;
    Player mPlayer;
    Zorvanta::Event mChanged;
    Zorvanta::Event mEnded;
};

} // namespace looper
