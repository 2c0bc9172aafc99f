/*
 * Keeps one track of events with its meter, names and key statistics, and converts it to and from
 * Standard MIDI Files. Loading parses a MIDIFILE record into local containers and replaces the
 * track's contents only after everything has decoded, pairing note-ons with note-offs into notes
 * with durations. Saving goes the other way: a format 0 record is filled with meter, key and tempo
 * events, then the events are written as deltas, with note-offs held in a queue until they fall
 * due. The statistics follow each insertion, and code that replaces the event list directly must
 * rebuild them through updateKeysStat.
 */
#include "base/MidiTrack.h"

#include "base/Assert.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <queue>
#include <string>

namespace Zorvanta {

namespace {

std::unique_ptr<char[]> CopyText(const char* s, size_t n)
{
    // Null and empty text both give null, so a stored name that exists has at least one
    // character's worth of storage and callers can test the pointer alone.
    if (!s || n == 0)
        return nullptr;
    std::unique_ptr<char[]> t(new char[n + 1]);
    std::memcpy(t.get(), s, n);
    t[n] = '\0';
    return t;
}

std::unique_ptr<char[]> CopyText(const char* s)
{
    return s ? CopyText(s, std::strlen(s)) : nullptr;
}

// Controllers a written file leaves to the player: bank select, volume and pan, with
// their fine parts.
bool IsSkippedController(int number)
{
    return number == 0 || number == 7 || number == 10 || number == 32 || number == 39 || number == 42;
}

// The number of the lowest set bit among bits 0 to 15, -1 when none is set.
int PowerOf(int denominator)
{
    // For a power of two this is its exponent: 8 gives 3. For 0 the result is -1, which
    // SaveMidiFile turns into 2, a quarter note.
    for (int bit = 0; bit < 16; ++bit) {
        if (denominator & (1 << bit))
            return bit;
    }
    return -1;
}

constexpr int kMaxPower = 6; // up to 64th notes

} // namespace

CMidiTrack::CMidiTrack(const CMidiTrack& other)
    : mTPQ(other.mTPQ)
    , mNumerator(other.mNumerator)
    , mDenominator(other.mDenominator)
    , mMeter3(other.mMeter3)
    , mName2(CopyText(other.mName2.get()))
    , mName(CopyText(other.mName.get()))
    , mEvents(other.mEvents)
    , mTempo(other.mTempo)
    , mLowKey(other.mLowKey)
    , mHighKey(other.mHighKey)
    , mLastTick(other.mLastTick)
    , mKeyCount(other.mKeyCount)
{
    std::memcpy(mKeyUsed, other.mKeyUsed, sizeof mKeyUsed);
}

CMidiTrack& CMidiTrack::operator=(const CMidiTrack& other)
{
    if (this == &other)
        return *this;
    mTPQ = other.mTPQ;
    mNumerator = other.mNumerator;
    mDenominator = other.mDenominator;
    mMeter3 = other.mMeter3;
    mName2 = CopyText(other.mName2.get());
    mName = CopyText(other.mName.get());
    mEvents = other.mEvents;
    mTempo = other.mTempo;
    mLowKey = other.mLowKey;
    mHighKey = other.mHighKey;
    mLastTick = other.mLastTick;
    mKeyCount = other.mKeyCount;
    std::memcpy(mKeyUsed, other.mKeyUsed, sizeof mKeyUsed);
    return *this;
}

CMidiTrack::~CMidiTrack() = default;

void CMidiTrack::SetName(const char* name)
{
    // The new copy is made before the old text is released, so passing the track's current name is
    // fine.
    mName = CopyText(name);
}
void CMidiTrack::SetSecondName(const char* name)
{
    mName2 = CopyText(name);
}

void CMidiTrack::clearNames()
{
    mName.reset();
    mName2.reset();
}

void CMidiTrack::ResetStats()
{
    clearKeysStat();
    // -1 marks a track without events, since 0 is a valid tick; numberOfBars tests for it.
    mLastTick = -1;
}

void CMidiTrack::Clear()
{
    // Resolution, meter and tempo are kept; only events, names and statistics go.
    mEvents.clear();
    clearNames();
    ResetStats();
}

void CMidiTrack::onInsertion(const MfxEvent& e)
{
    if (e.mKind != MfxEvent::Note) {
        mLastTick = std::max<int64_t>(mLastTick, e.mTime);
        return;
    }
    // A note reaches to its end, but an open one counts only up to its start because its duration
    // is a marker, not a length. The sum is 64-bit so that a late, long note cannot wrap.
    const int64_t end = e.mDuration == MfxEvent::kOpenDuration ? e.mTime : int64_t(e.mTime) + e.mDuration;
    mLastTick = std::max(mLastTick, end);
    const int key = e.mKey & 0x7F;
    // Only the first use of a key can change the count or the range, so repeats are skipped.
    if (!mKeyUsed[key]) {
        mKeyUsed[key] = true;
        ++mKeyCount;
        mLowKey = static_cast<int16_t>(std::min<int>(mLowKey, key));
        mHighKey = static_cast<int16_t>(std::max<int>(mHighKey, key));
    }
}

CMidiTrack::Events::iterator CMidiTrack::insert(const MfxEvent& event)
{
    // The search relies on mEvents being ordered by before_t. upper_bound puts the new event after
    // those that compare equal, so equal events keep the order in which they were inserted.
    auto at = std::upper_bound(mEvents.begin(), mEvents.end(), event, before_t());
    at = mEvents.insert(at, event);
    onInsertion(event);
    return at;
}

void CMidiTrack::updateKeysStat()
{
    // mLastTick and the key range only ever widen in onInsertion, so after events are removed or
    // replaced they have to be recounted from scratch.
    ResetStats();
    for (const MfxEvent& e : mEvents)
        onInsertion(e);
}

long CMidiTrack::barLength() const
{
    if (mDenominator <= 0 || mNumerator <= 0 || mTPQ <= 0)
        return 0;
    // At least one tick, so that a tiny resolution under a short note value cannot give
    // callers a bar length to divide by that is 0.
    return std::max<long>(1, static_cast<long>(mTPQ * mNumerator * 4 / mDenominator));
}

long CMidiTrack::numberOfBars() const
{
    const long bar = barLength();
    if (bar <= 0 || mLastTick < 0)
        return 0;
    // Rounds up to whole bars: with bars of 384 ticks, a last tick of 384 gives 1 and 385 gives 2.
    return static_cast<long>((mLastTick + bar - 1) / bar);
}

// ---- Reading

int CMidiTrack::Load(InputStream& in, const char* /*name*/, const Meter* /*meter*/)
{
    MIDIFILE mf;
    mf_init(&mf);
    int rc = mf_load(&mf, in) == MF_OK ? LoadMidiFile(mf) : 1;
    // LoadMidiFile copies what it keeps, so the record can be freed on success and failure alike.
    mf_free(&mf);
    return rc;
}

int CMidiTrack::LoadMidiFile(const MIDIFILE& mf)
{
    // Divisions in SMPTE frames (top bit set) have no ticks per quarter note.
    if (mf.division == 0 || (mf.division & 0x8000) != 0)
        return 1;
    // Every track is checked, including those whose notes are not used, so one damaged track
    // rejects the file before anything is taken from it.
    for (const _track* t = mf.first; t; t = t->next) {
        if (!mf_check_track(*t))
            return 1;
    }

    int numerator = 4;
    int power = 2;
    long tempo = 500000;
    // Meter and tempo come from the first track, notes and names from the track mf_last_netrack
    // picks. Defaults of 4/4 and 500000 hold where nothing usable is found.
    if (mf.first) {
        get_meter(*mf.first, numerator, power);
        size_t pos = 0;
        long ticks = 0;
        int running = 0;
        long found = 0;
        if (read_tempo(*mf.first, pos, found, ticks, running) && found > 0)
            tempo = found;
    }
    // A numerator of 0 or a denominator beyond 2^6 would make bar arithmetic divide by 0.
    numerator = std::clamp(numerator, 1, 255);
    power = std::clamp(power, 0, kMaxPower);

    // Results are gathered in locals, so a return of 1 further down leaves the track unchanged.
    Events events;
    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> name2;
    // Open notes of each channel and key, earliest first, linked through next.
    std::vector<int32_t> head(16 * 128, -1);
    std::vector<int32_t> tail(16 * 128, -1);
    // Runs parallel to events: next[i] is the index of the following open note on the same channel
    // and key, or -1. Indices stay valid because events only grows at its end.
    std::vector<int32_t> next;

    const _track* notes = mf_last_netrack(const_cast<MIDIFILE*>(&mf));
    if (notes) {
        size_t pos = 0;
        int running = 0;
        int64_t now = 0;
        while (pos < notes->used) {
            uint32_t delta = 0;
            if (!read_delta(*notes, pos, delta))
                return 1;
            now += delta;
            Pkt pkt;
            const uint8_t* data = nullptr;
            uint32_t length = 0;
            const MfRead r = read_event(*notes, pos, pkt, running, &data, &length);
            if (r == MfRead::Malformed)
                return 1;
            if (r == MfRead::EndOfTrack)
                break;
            if (pkt.status == 0xFF) {
                if (pkt.data1 != 3 && pkt.data1 != 5)
                    continue;
                const size_t n = strnlen(reinterpret_cast<const char*>(data), length);
                const char* text = reinterpret_cast<const char*>(data);
                // The first slash separates the two names: "Piano/Left" gives "Piano" and "Left".
                // Text without a slash replaces the first name and leaves the second alone.
                const char* slash = static_cast<const char*>(std::memchr(text, '/', n));
                if (n == 0) {
                    name.reset();
                } else if (slash) {
                    name = CopyText(text, static_cast<size_t>(slash - text));
                    name2 = CopyText(slash + 1, n - static_cast<size_t>(slash - text) - 1);
                } else {
                    name = CopyText(text, n);
                }
                continue;
            }
            // One slot per channel and key: channel nibble 1 and key 60 give 1 * 128 + 60 = 188.
            const int slot = (pkt.status & 0x0F) * 128 + (pkt.data1 & 0x7F);
            if (pkt.IsNoteOff()) {
                // A note-off closes the earliest note still open on its slot, so overlapping notes
                // of one key end in the order they began.
                const int32_t open = head[slot];
                if (open < 0)
                    continue; // nothing to close
                MfxEvent& note = events[static_cast<size_t>(open)];
                // The cap stays one below kOpenDuration, so a very long closed note cannot be
                // mistaken for an open one.
                note.mDuration = static_cast<uint32_t>(
                    std::min<int64_t>(now - note.mTime, int64_t(MfxEvent::kOpenDuration) - 1));
                head[slot] = next[static_cast<size_t>(open)];
                // When the queue empties, tail must be reset too, or the next note-on would be
                // linked behind a closed note and never become the head.
                if (head[slot] < 0)
                    tail[slot] = -1;
                continue;
            }
            MfxEvent e = pkt.ToEvent();
            if (e.mKind == MfxEvent::None)
                continue;
            // now is 64-bit and may pass what mTime can hold; such an event fails the load instead
            // of wrapping.
            if (now > std::numeric_limits<int32_t>::max())
                return 1;
            e.mTime = static_cast<int32_t>(now);
            if (pkt.IsNoteOn()) {
                // The note stays open until its note-off arrives, and keeps this marker if none
                // does.
                e.mDuration = MfxEvent::kOpenDuration;
                const auto index = static_cast<int32_t>(events.size());
                next.resize(events.size() + 1, -1);
                next[static_cast<size_t>(index)] = -1;
                if (tail[slot] >= 0)
                    next[static_cast<size_t>(tail[slot])] = index;
                else
                    head[slot] = index;
                tail[slot] = index;
            }
            events.push_back(e);
        }
    }

    // No failure return follows, so the old contents can go now.
    Clear();
    mTPQ = mf.division;
    mNumerator = static_cast<int16_t>(numerator);
    mDenominator = static_cast<int16_t>(1 << power);
    mMeter3 = mDenominator;
    mTempo = tempo;
    mEvents = std::move(events);
    mName = std::move(name);
    mName2 = std::move(name2);
    // The events were moved in without passing through onInsertion.
    updateKeysStat();
    return 0;
}

// ---- Writing

int CMidiTrack::Save(OutputStream& out)
{
    return Save(out, nullptr, nullptr, nullptr);
}

int CMidiTrack::Save(OutputStream& out, IMfxMeterMap* meters, IMfxTempoMap* tempos, IMfxKeySigMap* keys)
{
    int numerator = mNumerator;
    int power = PowerOf(mDenominator);
    int tempo100 = 12000;
    int key = 0;
    if (meters) {
        // The map gets copies, so the track's own meter stands when it reports none.
        int n = numerator;
        int p = power;
        if (meters->GetFirstMeter(n, p)) {
            numerator = n;
            power = p;
        }
    }
    if (tempos)
        tempos->GetFirstTempo(tempo100);
    if (keys)
        keys->GetFirstKeySig(key);

    MIDIFILE mf;
    mf_init(&mf);
    int rc = SaveMidiFile(mf, numerator, power, tempo100, key);
    if (rc == MF_OK)
        rc = mf_save(&mf, out);
    mf_free(&mf);
    return rc == MF_OK ? 0 : 1;
}

int CMidiTrack::SaveMidiFile(MIDIFILE& mf, int numerator, int power, int tempo100, int key)
{
    // The upper bound keeps the top bit of the division clear; LoadMidiFile rejects divisions with
    // that bit set.
    ZV_SAFE_ASSERT_RETURN(mTPQ > 0 && mTPQ <= 0x7FFF, 1);
    mf_free(&mf);
    mf.format = 0;
    mf.ntracks = 1;
    mf.division = static_cast<uint16_t>(mTPQ);
    _track* track = mf_add_track(&mf);
    if (!track || mf_add_tblk(track, kFirstTrackBlock) != MF_OK)
        return MF_NOMEM;

    // Keep the meter within what readers can do arithmetic with.
    numerator = std::clamp(numerator, 1, 255);
    // The cap of 6 also keeps 96 >> power, written below, at 1 or more.
    power = power < 0 ? 2 : std::min(power, kMaxPower);
    if (tempo100 <= 0)
        tempo100 = 12000;
    // tempo100 is beats per minute times 100: 12000 gives 500000 microseconds, written as the
    // bytes 07 A1 20. The clamp keeps the value within the event's three bytes.
    const int64_t micros = std::clamp<int64_t>(6000000000LL / tempo100, 1, 0xFFFFFF);

    bool ok = write_metaevent(track, 0, 0x58, 4, numerator, power, 96 >> power, 8)
        && write_metaevent(track, 0, 0x59, 2, key & 0xFF, 0)
        && write_metaevent(track, 0, 0x51, 3, static_cast<int>(micros >> 16) & 0xFF,
            static_cast<int>(micros >> 8) & 0xFF, static_cast<int>(micros) & 0xFF)
        && SaveMidiTrack(track) && write_metaevent(track, 0, 0x2F, 0);
    return ok && !track->failed ? MF_OK : MF_NOMEM;
}

bool CMidiTrack::SaveMidiTrack(_track* track) const
{
    ZV_SAFE_ASSERT_RETURN(track != nullptr, false);
    if (mEvents.empty())
        return true;

    int64_t last = 0;
    bool ok = true;
    // The delta to time t; gaps wider than a file's deltas are bridged with empty text
    // events.
    auto deltaTo = [&](int64_t t) -> uint32_t {
        // A gap of kMaxDelta + 1 becomes one empty text event at kMaxDelta and a remaining delta
        // of 1. Times must never go below last, or the unsigned delta would wrap.
        while (ok && t - last > kMaxDelta) {
            ok = write_metaevent_data(track, kMaxDelta, 0x01, nullptr, 0);
            last += kMaxDelta;
        }
        const auto d = static_cast<uint32_t>(t - last);
        last = t;
        return d;
    };
    auto timeOf = [](const MfxEvent& e) { return std::max<int64_t>(0, e.mTime); };

    if (mName || mName2) {
        std::string text = mName ? mName.get() : "";
        if (mName2) {
            text += '/';
            text += mName2.get();
        }
        // The name sits at the first event's time, so it never comes later than any event and last
        // does not overshoot.
        const uint32_t d = deltaTo(timeOf(mEvents.front()));
        ok = ok && write_metaevent_data(track, d, 0x03, text.data(), static_cast<uint32_t>(text.size()));
    }

    struct Off {
        int64_t time;
        uint64_t order; // later additions first among equal times
        Pkt pkt;
    };
    // priority_queue keeps its greatest element on top, so the comparison is reversed to bring up
    // the earliest time.
    auto later
        = [](const Off& a, const Off& b) { return a.time != b.time ? a.time > b.time : a.order < b.order; };
    std::priority_queue<Off, std::vector<Off>, decltype(later)> pending(later);
    constexpr int64_t kOpen = std::numeric_limits<int64_t>::max();
    uint64_t order = 0;

    auto writeOff = [&](const Off& off) {
        // An open note has no end of its own; its note-off goes out with delta 0 after whatever
        // was written last.
        const int64_t t = off.time == kOpen ? last : off.time;
        const uint32_t d = deltaTo(t);
        ok = ok && write_midievent(track, d, off.pkt);
    };

    for (const MfxEvent& e : mEvents) {
        if (!ok)
            break;
        Pkt pkt;
        if (!pkt.Assign(e))
            continue;
        const int high = pkt.status & 0xF0;
        if (high == 0xC0 || (high == 0xB0 && IsSkippedController(pkt.data1)))
            continue;
        const int64_t t = timeOf(e);
        // Note-offs due by t go first, so a key struck again on the tick its previous note ends is
        // released before it sounds anew.
        while (!pending.empty() && pending.top().time <= t) {
            writeOff(pending.top());
            pending.pop();
        }
        const uint32_t d = deltaTo(t);
        ok = ok && write_midievent(track, d, pkt);
        if (e.mKind == MfxEvent::Note) {
            Off off;
            // A start before 0 is written at 0, so the end may not fall below t: start -10 with
            // duration 5 ends at 0, not -5.
            off.time = e.mDuration == MfxEvent::kOpenDuration ? kOpen
                                                              : std::max(t, int64_t(e.mTime) + e.mDuration);
            off.order = order++;
            off.pkt.status = static_cast<int16_t>(0x80 | (e.mChannel & 0x0F));
            off.pkt.data1 = e.mKey;
            off.pkt.data2 = e.mVelocity;
            pending.push(off);
        }
    }
    // Notes that outlast the last event are closed in time order; kOpen sorts after every real
    // time, so open notes come last.
    while (ok && !pending.empty()) {
        writeOff(pending.top());
        pending.pop();
    }
    return ok && !track->failed;
}

} // namespace Zorvanta
