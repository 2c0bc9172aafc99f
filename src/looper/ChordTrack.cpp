/*
 * Stores packed chord packets in tick order and turns them into queue events one transport slice
 * at a time. Edits change the list under the lock, then notifyTrackChanged sets two resync flags;
 * a later slice that gets the lock uses them to look up its places by binary search, and otherwise
 * carries on from saved indexes. The chord walk and the fret noise walk keep separate places,
 * because the noise walk runs 120 ticks ahead. Stored ticks count in the list's own resolution:
 * playback converts them with ticksFor, while edits, queries and saving use them as stored.
 */
#include "looper/ChordTrack.h"

#include "base/RealTime.h"
#include "base/StreamBuffer.h"
#include "guitar/ChordPacket.h"
#include "looper/Config.h"
#include "looper/TrackUtil.h"

#include <algorithm>
#include <cstring>

namespace Zorvanta {

namespace cfg = looper::config;

namespace {

MfxEvent ChordEvent(const MXMidiPkt& pkt, long tick)
{
    MfxEvent e = pkt.ToEvent();
    // List ticks are 32-bit, so a wider tick is narrowed here; it must fit in int32_t to be found
    // again.
    e.mTime = static_cast<int32_t>(tick);
    return e;
}

MXMidiPkt EmptyChordPacket()
{
    MXMidiPkt pkt;
    (void)chord2Pkt(pkt, Kord());
    return pkt;
}

// A packet as a queued event of no duration, all four bytes kept.
MidiEvent PacketEvent(const MXMidiPkt& pkt, long tick)
{
    MidiEvent e;
    e.time = tick;
    e.status = pkt.mStatus;
    e.data1 = pkt.mData1;
    e.data2 = pkt.mData2;
    e.data3 = pkt.mData3;
    return e;
}

// Root and bass stay pitch classes whatever the distance.
int PitchClass(int v)
{
    // In C++ the remainder of a negative number is negative, hence the second step: -3 gives -3,
    // then 9, then 9.
    return ((v % 12) + 12) % 12;
}

// Takes an unused amount only to match the Edit signature. It has no isRegularKord test and
// accepts whatever chord it gets; a sign of 0 stays 0.
bool Enharmonic(Kord& chord, int)
{
    const int sign = chord.sign(), bassSign = chord.bassSign();
    chord.setSign(-sign);
    chord.setBassSign(-bassSign);
    return true;
}

bool Transpose(Kord& chord, int semitones)
{
    if (!chord.isRegularKord())
        return false;
    chord.setRoot(PitchClass(chord.root() + semitones));
    // A negative bass means the chord has none. Running -1 through PitchClass would turn it into a
    // real bass note.
    if (chord.bass() >= 0)
        chord.setBass(PitchClass(chord.bass() + semitones));
    return true;
}

bool MovePosition(Kord& chord, int delta)
{
    if (!chord.isRegularKord())
        return false;
    // At the end of the range the edit still counts as done: position 4 with delta 1 stays 4,
    // returns true, and the chord is written back with a change event.
    chord.setPosition(std::clamp(chord.position() + delta, 1, 4));
    return true;
}

// Smallest record: a tick and a one-byte chord.
constexpr size_t kMinRecordBytes = 5;

} // namespace

MidiChordTrack::MidiChordTrack(IGuitarSynth* synth) : mSynth(synth)
{
    // During construction this resolves to this class's own SetChord, even if a derived class
    // overrides it.
    SetChord(Kord(0, 0, -1, 1, 1, 0), 0);
}

MidiChordTrack::~MidiChordTrack() = default;

void MidiChordTrack::Initialize(MidiContext* context)
{
    CriticalSectionLock hold(mLock);
    mContext = context;
    if (context)
        mChords.mTPQ = context->QuarterNoteLength();
}

void MidiChordTrack::Terminate()
{
    CriticalSectionLock hold(mLock);
    // Without a context ticksFor falls back to the list's own resolution and so returns ticks
    // unchanged.
    mContext = nullptr;
}

void MidiChordTrack::Enable()
{
    // The front object switches its members on the audio thread, which only tries the
    // lock; the resolution was taken at Initialize already.
    if (IsAudioThread() ? mLock.TryEnter() : mLock.Enter() == 0) {
        if (mContext)
            mChords.mTPQ = mContext->QuarterNoteLength();
        mLock.Leave();
    }
    // Runs whether or not the lock was obtained; a missed refresh only leaves the old resolution,
    // which ticksFor converts from.
    MidiEffect::Enable();
}

void* MidiChordTrack::get_interface(const char* name)
{
    return (name && std::strcmp(name, "MidiChordTrack") == 0) ? this : nullptr;
}

long MidiChordTrack::ticksFor(long tick) const
{
    const long quarter = mContext ? mContext->QuarterNoteLength() : mChords.mTPQ;
    if (quarter == mChords.mTPQ || mChords.mTPQ <= 0)
        return tick;
    // Multiplies before dividing to keep precision: with a list at 480 and a context at 960, tick
    // 240 becomes 240 * 960 / 480 = 480.
    return tick * quarter / mChords.mTPQ;
}

bool MidiChordTrack::chordAt(size_t index, Kord& chord) const
{
    MXMidiPkt pkt;
    if (index >= mChords.mEvents.size() || !pkt.Assign(mChords.mEvents[index]))
        return false;
    return pkt2Chord(chord, pkt);
}

// Index 0 can also mean that even the first chord lies after tick, so callers compare the found
// chord's tick themselves. They must also rule out an empty list first, since 0 is returned for
// that too.
size_t MidiChordTrack::lastAtOrBefore(long tick) const
{
    const auto& events = mChords.mEvents;
    auto after = std::partition_point(
        events.begin(), events.end(), [&](const MfxEvent& e) { return ticksFor(e.mTime) <= tick; });
    return after == events.begin() ? 0 : static_cast<size_t>(after - events.begin()) - 1;
}

void MidiChordTrack::send(long tick, size_t index, MidiQueue& queue, bool audition) const
{
    MXMidiPkt pkt;
    pkt.Assign(mChords.mEvents[index]);
    queue.InsertEvent(PacketEvent(pkt, tick));
    if (audition && mAudition.load()) {
        MidiEvent strum;
        strum.time = tick;
        strum.status = cfg::kAuditionStatus;
        strum.data1 = static_cast<uint8_t>(cfg::kAuditionKey);
        strum.data2 = static_cast<uint8_t>(mAuditionVelocity.load());
        // Two quarter notes in the context's ticks: 960 at a resolution of 480.
        strum.duration = long(cfg::kAuditionQuarters) * (mContext ? mContext->QuarterNoteLength() : mChords.mTPQ);
        queue.InsertEvent(strum);
    }
}

void MidiChordTrack::processStart(long)
{
    mResync.store(true);
    mNoiseResync.store(true);
}

void MidiChordTrack::process(long from, long to, MidiQueue& queue)
{
    looper::TryLock hold(mLock);
    if (!hold.held()) {
        // The editor is changing the list: nothing this slice, the chord in force at the
        // start of the next one.
        mResync.store(true);
        mNoiseResync.store(true);
        return;
    }
    const auto& events = mChords.mEvents;
    if (!events.empty()) {
        // Any slice that does not follow the last one is a jump, forward ones included,
        // so the guitar always ends up with the chord in force.
        if (mResync.exchange(false) || from != mNextTick) {
            mPlayPos = lastAtOrBefore(from);
            // The chord found starts at from or later, so the loop below sends it at its own tick,
            // and an empty chord is queued first.
            if (ticksFor(events[mPlayPos].mTime) >= from) {
                queue.InsertEvent(PacketEvent(EmptyChordPacket(), from));
            } else {
                // With chords at 0 and 1920, a jump to 1000 sends the first one at tick 1000 and
                // leaves mPlayPos at 1. It is not strummed, because no change happens here.
                send(from, mPlayPos, queue, false);
                ++mPlayPos;
            }
        }
        for (; mPlayPos < events.size(); ++mPlayPos) {
            const long t = ticksFor(events[mPlayPos].mTime);
            if (t > to)
                break;
            if (t >= from)
                send(t, mPlayPos, queue, true);
        }
        mNextTick = to + 1;
    }
    // Still under the lock taken above, which processFN needs for the list and its saved position.
    processFN(from, to, queue);
}

void MidiChordTrack::processFN(long from, long to, MidiQueue& queue)
{
    const auto& events = mChords.mEvents;
    if (events.empty())
        return;
    // Looks for chords one lead ahead, so that noise times land inside this slice: for 0..99 the
    // window is 120..219, and a chord at 200 gets its noise at 80, sounding until 200.
    const long lo = from + cfg::kFretNoiseLead;
    const long hi = to + cfg::kFretNoiseLead;
    // Moves past the chord at mNoisePos and every directly following equal one: a
    // repeated chord is no change.
    auto skipRepeats = [&] {
        Kord current, next;
        // An unreadable chord is stepped over alone, since there is nothing to compare the
        // following ones with.
        const bool readable = chordAt(mNoisePos, current);
        ++mNoisePos;
        while (readable && mNoisePos < events.size() && chordAt(mNoisePos, next) && next == current)
            ++mNoisePos;
    };
    // Needs a flag of its own, because process has already cleared mResync by now.
    if (mNoiseResync.exchange(false) || lo != mNextNoiseTick) {
        mNoisePos = lastAtOrBefore(lo);
        // The chord already in force at lo gets no noise, and neither do its repeats after lo. A
        // chord at lo or later is left to the loop.
        if (ticksFor(events[mNoisePos].mTime) < lo)
            skipRepeats();
    }
    while (mNoisePos < events.size()) {
        const long t = ticksFor(events[mNoisePos].mTime);
        if (t > hi)
            break;
        if (t >= lo) {
            MidiEvent noise;
            noise.time = t - cfg::kFretNoiseLead;
            noise.status = 0x90;
            noise.data1 = cfg::kFretNoiseKey;
            noise.data2 = cfg::kFretNoiseVelocity;
            noise.duration = cfg::kFretNoiseLead;
            queue.InsertEvent(noise);
        }
        // Advances at least one place, so the loop ends. For C, C, G it goes from the first C
        // straight to G.
        skipRepeats();
    }
    mNextNoiseTick = hi + 1;
}

// Callers invoke this after their lock scope has closed: while a listener ran under the lock,
// process would have to skip its slices.
void MidiChordTrack::notifyTrackChanged()
{
    mResync.store(true);
    mNoiseResync.store(true);
    mChanged();
}

int MidiChordTrack::SetChord(const Kord& chord, long tick)
{
    MXMidiPkt pkt;
    if (!chord2Pkt(pkt, chord))
        return -1;
    int index = 0;
    {
        CriticalSectionLock hold(mLock);
        auto& events = mChords.mEvents;
        auto at = std::partition_point(
            events.begin(), events.end(), [&](const MfxEvent& e) { return e.mTime < tick; });
        // Taken before the insertion, this is the slot of the first chord at or after tick, which
        // the new chord takes over: with chords at 0 and 960, one set at 480 gets index 1.
        index = static_cast<int>(at - events.begin());
        if (at != events.end() && at->mTime == tick) {
            MfxEvent replaced = ChordEvent(pkt, tick);
            *at = replaced;
        } else {
            mChords.insert(ChordEvent(pkt, tick));
        }
    }
    notifyTrackChanged();
    return index;
}

int MidiChordTrack::GetChord(Kord& chord, long tick) const
{
    CriticalSectionLock hold(mLock);
    const auto& events = mChords.mEvents;
    for (size_t i = 0; i < events.size() && events[i].mTime <= tick; ++i) {
        if (events[i].mTime == tick)
            return chordAt(i, chord) ? static_cast<int>(i) : -1;
    }
    return -1;
}

void MidiChordTrack::RemoveChord(long tick)
{
    bool removed = false;
    {
        CriticalSectionLock hold(mLock);
        auto& events = mChords.mEvents;
        auto at = std::find_if(events.begin(), events.end(), [&](const MfxEvent& e) { return e.mTime == tick; });
        if (at != events.end()) {
            events.erase(at);
            removed = true;
        }
    }
    // A tick without a chord raises no event and causes no resync.
    if (removed)
        notifyTrackChanged();
}

int MidiChordTrack::GetChords(long from, long to, std::vector<std::pair<long, Kord>>& chords) const
{
    chords.clear();
    CriticalSectionLock hold(mLock);
    int before = 0;
    const auto& events = mChords.mEvents;
    for (size_t i = 0; i < events.size(); ++i) {
        const long t = events[i].mTime;
        if (t < from) {
            ++before;
            continue;
        }
        if (t >= to)
            break;
        Kord chord;
        // Unreadable packets are left out, so a position in the result plus the returned count is
        // a list index only if none was skipped.
        if (chordAt(i, chord))
            chords.emplace_back(t, chord);
    }
    return before;
}

int MidiChordTrack::GetChordBefore(long tick, Kord& chord, long* position) const
{
    CriticalSectionLock hold(mLock);
    const auto& events = mChords.mEvents;
    int found = -1;
    for (size_t i = 0; i < events.size() && events[i].mTime < tick; ++i)
        found = static_cast<int>(i);
    // If the nearest earlier packet is unreadable the result is -1; the search does not go back to
    // an older one. position is written only on success.
    if (found < 0 || !chordAt(static_cast<size_t>(found), chord))
        return -1;
    if (position)
        *position = events[static_cast<size_t>(found)].mTime;
    return found;
}

int MidiChordTrack::GetChordAfter(long tick, Kord& chord, long* position) const
{
    CriticalSectionLock hold(mLock);
    const auto& events = mChords.mEvents;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].mTime > tick) {
            if (!chordAt(i, chord))
                return -1;
            if (position)
                *position = events[i].mTime;
            return static_cast<int>(i);
        }
    }
    return -1;
}

long MidiChordTrack::GetLastChordPosition() const
{
    CriticalSectionLock hold(mLock);
    return mChords.mLastTick > 0 ? static_cast<long>(mChords.mLastTick) : 0;
}

int MidiChordTrack::GetChordsNum() const
{
    CriticalSectionLock hold(mLock);
    return static_cast<int>(mChords.mEvents.size());
}

int MidiChordTrack::GetChordByIndex(Kord& chord, int index) const
{
    CriticalSectionLock hold(mLock);
    if (index < 0 || !chordAt(static_cast<size_t>(index), chord))
        return -1;
    return mChords.mEvents[static_cast<size_t>(index)].mTime;
}

// Reads a copy under the lock, changes it outside, and writes it back through SetChord, which
// finds the entry by its tick. The lock is released before that because SetChord takes it itself
// and then raises the change event.
int MidiChordTrack::editByIndex(int index, Edit edit, int amount)
{
    if (index < 0)
        return 0;
    Kord chord;
    long tick = 0;
    {
        CriticalSectionLock hold(mLock);
        const int count = static_cast<int>(mChords.mEvents.size());
        if (index >= count)
            return count;
        if (!chordAt(static_cast<size_t>(index), chord))
            return 0;
        tick = mChords.mEvents[static_cast<size_t>(index)].mTime;
    }
    if (!edit(chord, amount))
        return 0;
    return SetChord(chord, tick);
}

int MidiChordTrack::EnharmonicShiftByIndex(int index)
{
    return editByIndex(index, &Enharmonic, 0);
}

int MidiChordTrack::TransposeByIndex(int index, int semitones)
{
    return editByIndex(index, &Transpose, semitones);
}

int MidiChordTrack::ChangePositionByIndex(int index, int delta)
{
    return editByIndex(index, &MovePosition, delta);
}

bool MidiChordTrack::SaveTo(OutputStream& out)
{
    // The list is copied under the lock and written after its release, so a slow stream does not
    // make process skip slices.
    std::vector<std::pair<int32_t, Kord>> chords;
    int numerator = 4, denominator = 4, quarter = 0;
    {
        CriticalSectionLock hold(mLock);
        quarter = static_cast<int>(mChords.mTPQ);
        if (mContext) {
            numerator = mContext->TimeSigNumerator();
            denominator = mContext->TimeSigDenominator();
            quarter = mContext->QuarterNoteLength();
        }
        for (size_t i = 0; i < mChords.mEvents.size(); ++i) {
            Kord chord;
            if (!chordAt(i, chord))
                chord = Kord(); // an unreadable packet is saved as no chord
            chords.emplace_back(mChords.mEvents[i].mTime, chord);
        }
    }
    bool ok = out.WriteInt16(static_cast<int16_t>(numerator)) && out.WriteInt16(static_cast<int16_t>(denominator))
        && out.WriteInt32(quarter) && out.WriteUInt32(static_cast<uint32_t>(chords.size()));
    for (const auto& [tick, chord] : chords)
        ok = ok && out.WriteInt32(tick) && chord.Save(out);
    return ok;
}

bool MidiChordTrack::LoadFrom(InputStream& in)
{
    std::vector<std::pair<int32_t, MXMidiPkt>> records;
    try {
        // Meter and resolution are read only to get past them; the list keeps its present
        // resolution.
        int16_t numerator = 0, denominator = 0;
        int32_t quarter = 0;
        uint32_t count = 0;
        if (!in.Read(numerator) || !in.Read(denominator) || !in.Read(quarter) || !in.Read(count))
            return false;
        // Checked before reserve, so that a damaged count cannot ask for huge memory: a count of
        // 1,000,000 needs at least 5,000,000 bytes. Widening to size_t first avoids a 32-bit
        // overflow in the product where size_t is wider.
        if (!in.CheckLength(size_t(count) * kMinRecordBytes))
            return false;
        records.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            int32_t tick = 0;
            Kord chord;
            if (!in.Read(tick) || !chord.Load(in))
                return false;
            MXMidiPkt pkt;
            if (!chord2Pkt(pkt, chord))
                pkt = EmptyChordPacket(); // a fret chord without packet form
            records.emplace_back(tick, pkt);
        }
    } catch (const StreamBufferException&) {
        return false;
    }
    {
        CriticalSectionLock hold(mLock);
        // Reached only once every record has been read, which is what leaves the old list intact
        // on failure. A count of 0 is valid and empties the list.
        mChords.Clear();
        for (const auto& [tick, pkt] : records)
            mChords.insert(ChordEvent(pkt, tick));
    }
    notifyTrackChanged();
    return true;
}

} // namespace Zorvanta
