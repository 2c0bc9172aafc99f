#pragma once
// Zorvanta::Looper: the loop engine. Plays one pattern track over and over against tick
// windows: for each window it finds the pattern events of the repetitions that fall into
// it, converts their times from the pattern's resolution to the context's (and by the
// tempo type), cuts notes at the play limit, adjusts note velocities by the play
// parameters and hands each event to a processing context.
//
// Repetitions start at the offset and follow each other every loopLength() ticks. A
// window that does not follow the previous one (a jump of the transport), a new offset,
// a new tempo type or a reset restarts the engine: the repetition under the window and
// the first event in it are found by division and binary search, so a locate far into a
// song costs the same as one near its start.
//
// Thread roles and the lock: the track belongs to the owner, who replaces it only while
// holding the owner's lock and then resets the engine. process() is [audio]: it only
// tries that lock; when the owner holds it, the window plays nothing and the engine
// restarts at the next window, so nothing half-replaced is ever read. TempoType() is
// [control] and takes the lock. reset(), setLoop() and nextLoop() take no lock (owners
// call them under it). The velocity offsets and the pitch wheel are set by the thread
// that processes. nextFrom() is [any].

#include "base/CriticalSection.h"
#include "base/MfxEvent.h"
#include "base/MidiTrack.h"
#include "looper/Config.h"

#include <atomic>
#include <cstdint>

class ProcessContext;

namespace Zorvanta {

// The play parameters the loop engine applies to note velocities. Written by the editor
// and read by the audio thread for every note, so each field is a relaxed atomic; copies
// take a snapshot of the values.
class LooperParameters {
public:
    enum Flag : uint32_t {
        kPitchWheel = 1, // the pitch wheel of the input moves velocities
        kVelocityController = 2, // the velocity controller of the input moves velocities
        kRandomVelocity = 4,
        kLegato = 8, // song-track fragments hold notes into an adjacent successor
        kAllFlags = 15,
    };

    LooperParameters() = default;
    LooperParameters(const LooperParameters& other) { *this = other; }
    LooperParameters& operator=(const LooperParameters& other);

    int velocityOffset() const { return mVelocityOffset.load(std::memory_order_relaxed); }
    int randomMin() const { return mRandomMin.load(std::memory_order_relaxed); }
    int randomMax() const { return mRandomMax.load(std::memory_order_relaxed); }
    int randomStrength() const { return mRandomStrength.load(std::memory_order_relaxed); }
    uint32_t flags() const { return mFlags.load(std::memory_order_relaxed); }
    bool hasFlag(Flag f) const { return (flags() & f) != 0; }

    void setVelocityOffset(int v) { mVelocityOffset.store(v, std::memory_order_relaxed); }
    void setRandomMin(int v) { mRandomMin.store(v, std::memory_order_relaxed); }
    void setRandomMax(int v) { mRandomMax.store(v, std::memory_order_relaxed); }
    void setRandomStrength(int v) { mRandomStrength.store(v, std::memory_order_relaxed); }
    void setFlags(uint32_t f) { mFlags.store(f, std::memory_order_relaxed); }
    void setFlag(Flag f, bool on);

private:
    std::atomic<int> mVelocityOffset{0};
    std::atomic<int> mRandomMin{0};
    std::atomic<int> mRandomMax{0};
    std::atomic<int> mRandomStrength{0};
    std::atomic<uint32_t> mFlags{0};
};

class Looper {
public:
    // Tempo types: pattern times doubled, kept, halved.
    enum : int { kHalfTempo = 0, kNormalTempo = 1, kDoubleTempo = 2 };

    // References are kept, not owned; parameters may be null (velocities unchanged).
    Looper(CMidiTrack& track, CriticalSection& lock, ProcessContext& context, LooperParameters* parameters);
    Looper(const Looper&) = delete;
    Looper& operator=(const Looper&) = delete;

    // [audio] Plays the events of from..to (inclusive) into out, the first repetition
    // starting at offset. False when the owner held the lock and the window was skipped.
    bool process(long from, long to, ProcessContext& out, long offset);
    // Restart at the next window.
    void reset();
    void setLoop(long) { reset(); }
    // On to the next repetition, from its first event.
    void nextLoop();
    // One repetition in output ticks; at least kMinLoopLength.
    long loopLength() const;
    // A pattern tick count in output ticks.
    long ticksFor(long patternTicks) const;
    // [control] Takes the lock; no range check here.
    void TempoType(int type);
    int tempoType() const { return mTempoType; }

    void setVeloAdd(int v) { mControllerOffset = v; }
    void setVeloAdd2(int v) { mFragmentOffset = v; }
    int veloAdd() const { return mControllerOffset; }
    int veloAdd2() const { return mFragmentOffset; }
    // value: the 14-bit wheel position minus 8192.
    bool processPitchWheel(long tick, int value);
    int wheelOffset() const { return mWheelOffset; }

    // No event at or after limit plays and notes end there at the latest.
    void setPlayLimit(long limit) { mPlayLimit = limit; }
    long playLimit() const { return mPlayLimit; }

    bool isOutputEvent(const MfxEvent& event) const;
    void applyParamsToNote(MfxEvent& note);

    // [any] The window start the engine expects next (the last window's end + 1), -1
    // before the first window.
    long nextFrom() const { return mNextFrom.load(std::memory_order_relaxed); }

private:
    void seek(long from, long offset);
    uint32_t nextRandom();

    CMidiTrack& mTrack;
    CriticalSection& mLock;
    ProcessContext& mContext;
    size_t mPosition = 0; // index of the next event to look at
    long mLoopBase = 0; // start of the current repetition, relative to the offset
    std::atomic<long> mNextFrom{-1};
    long mOffset = 0;
    long mPlayLimit = looper::config::kNoLimit;
    LooperParameters* mParameters;
    int mWheelOffset = 0;
    int mControllerOffset = 0;
    int mFragmentOffset = 0;
    int mTempoType = kNormalTempo;
    bool mNeedSeek = true;
    uint64_t mRandomState;
};

// A copy of pattern in which the last note of each key slot is lengthened into the next
// repetition, so that it sounds until the slot's first note comes round again. end, when
// given, receives the latest note end of the result (at least the pattern's end tick).
CMidiTrack tie_track_loop(const CMidiTrack& pattern, long* end = nullptr);

// The key slot of a note for tying: 1 to 4 for keys 13 to 10, 0 for keys 0 to 7 and 14 to
// 22, -1 (never tied) for the others.
int TieSlotOfKey(int key);

} // namespace Zorvanta
