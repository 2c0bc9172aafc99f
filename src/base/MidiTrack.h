#pragma once
// Zorvanta::CMidiTrack: one MIDI track in memory: time-ordered MfxEvents in which every
// note carries its duration, with the track's resolution, meter, tempo, two names and
// statistics of the keys it uses. The pattern library's Standard MIDI Files are read into
// tracks (format 0 or 1: meter and tempo from the first track, events from the last track
// that holds notes), and tracks are written back as format-0 files with generated
// note-offs.
//
// A name text "Intro/Bass" in a file is the name "Intro" and the second name "Bass".
//
// Thread roles: [control]. A track belongs to one thread at a time; the pattern players
// hand tracks over under their own locks.

#include "base/MfxEvent.h"
#include "base/MidiFile.h"
#include "base/Stream.h"
#include "base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zorvanta {
struct Meter;
}

// Maps a caller may pass to CMidiTrack::Save; each answers the value at its first entry.
class IMfxMeterMap {
public:
    virtual bool GetFirstMeter(int& numerator, int& denominatorPower) const = 0;

protected:
    ~IMfxMeterMap() = default;
};

class IMfxTempoMap {
public:
    // Hundredths of a quarter note per minute.
    virtual bool GetFirstTempo(int& tempo100) const = 0;

protected:
    ~IMfxTempoMap() = default;
};

class IMfxKeySigMap {
public:
    // Sharps (positive) or flats (negative).
    virtual bool GetFirstKeySig(int& key) const = 0;

protected:
    ~IMfxKeySigMap() = default;
};

namespace Zorvanta {

class CMidiTrack {
public:
    using Events = std::vector<MfxEvent>;

    CMidiTrack() = default;
    CMidiTrack(const CMidiTrack& other);
    CMidiTrack& operator=(const CMidiTrack& other);
    virtual ~CMidiTrack();

    // Removes the events and both names and resets the statistics; resolution, meter
    // and tempo stay.
    void Clear();
    // Places the event after every event of the same or an earlier time and counts it in
    // the statistics.
    Events::iterator insert(const MfxEvent& event);
    // Recounts the statistics over all events.
    void updateKeysStat();
    // Ticks per quarter x numerator x 4 / denominator, at least 1; 0 when the meter or
    // the resolution is not positive.
    long barLength() const;
    // The bars the track spans, rounded up; 0 for an empty track or an unusable meter.
    long numberOfBars() const;

    // Reads a Standard MIDI File: 0 on success; 1, with the track unchanged, when the
    // stream holds no readable one. Name and meter are not used.
    int Load(InputStream& in, const char* name, const Meter* meter);
    // Replaces the contents by those of a loaded record: 0, or 1 (track unchanged) when
    // a track is damaged, the division is not in ticks per quarter note, or an event
    // lies beyond the 32-bit tick range.
    int LoadMidiFile(const MIDIFILE& mf);
    // Writes a complete format-0 file: the numerator, the denominator as a power of two,
    // 120 quarter notes per minute and key signature 0. 0 on success, 1 on failure.
    int Save(OutputStream& out);
    // The same, with values from the first entry of each map that is given.
    int Save(OutputStream& out, IMfxMeterMap* meters, IMfxTempoMap* tempos, IMfxKeySigMap* keys);
    // Builds a format-0 record with one track: meter, key signature and tempo at time 0,
    // the events, end of track. 0, MF_NOMEM, or 1 when the resolution does not fit a file.
    int SaveMidiFile(MIDIFILE& mf, int numerator, int power, int tempo100, int key);
    // Appends the name event and the events, with a note-off for every note, to a track
    // block. Program changes and controllers 0, 7, 10, 32, 39 and 42 are left out. A note
    // never closed ends with the last event written. False when the block cannot grow.
    bool SaveMidiTrack(_track* track) const;

    // Used-keys statistics.
    void clearKeysStat();
    void copyKeyStat(const CMidiTrack& track);
    // The position of a used key among the used keys (lowest first); -1 when the key is
    // not used or outside 0 to 127.
    int GetNumOfKey(int key) const;
    // The i-th used key, -1 when out of range.
    int GetKey(int i) const;
    int numberOfBeatsPerBar() const { return mNumerator; }
    // The time of the first, respectively last, note; -1 without notes.
    long GetFirst() const;
    long GetLast() const;
    // The number of notes, and of different keys played.
    int GetLen() const;
    int GetInstruments() const;

    // Masks and measures.
    // The grid steps notes start on: a step is a whole note divided by steps; a note
    // belongs to step (start + step / 4) / step, step i sets bit length - 1 - i, and the
    // scan stops at the first note at step length or later. count receives the set bits
    // among the lowest 16. Steps or length of 0 or less, or a step of no tick, give 0.
    uint64_t GetMask(int steps, int length, int* count = nullptr) const;
    // The OR of 1 << map[key] over the notes; entries outside 0 to 31 add nothing.
    uint32_t GetInstrumentMask(const int* map) const;
    // For each of n key groups (each a list of keys ended by -1) the number of its keys
    // the track uses, into counts[0..n-1]; counts[n] gets the used keys in no group.
    // Answers &counts[n].
    int* CountLGroups(const int* const* groups, int n, int* counts) const;
    // Distances between successive notes in sixteenths of a quarter note, increased by a
    // third, sorted by their highest set bit (capped at 4; 0 for no distance) into five
    // counters c0..c4; answers 8 c0 + 6 c1 + 4 c2 + 2 c3 + c4. histogram receives the
    // counters at four bits each, c0 highest, each held at 15 at most.
    int GetRhythmComplexity(int& histogram) const;

    // Edits; each brings the used-keys statistics up to date.
    // In quarter notes: drops what lies before quarter from and, when count is not 0 (a
    // negative count counts as 0), from quarter from + count on, shortens notes running
    // past that point, and moves the rest earlier by from - offset quarters.
    void Slice(int from, int offset, int count);
    // Every note to the nearest multiple of grid (halves up); notes landing at or after
    // end go, notes ending at or after end are shortened to end there. A grid of 0 or
    // less changes nothing.
    void Quantize(int grid, long end);
    // Every note gets the length; below 1 nothing changes.
    void FixedLength(int length);
    // When the first note starts at or after bar ticks, everything moves earlier by the
    // whole bars before it.
    void EatEmptyBars(long bar);
    // Each note's key becomes map[key] (128 entries); entries outside 0 to 127 are not
    // applied.
    void ApplyMap(const int* map);
    // Removes the notes whose key is not kept (128 flags).
    void Filter(const bool* keep);
    // Removes the event, which must be one of mEvents; false when it is not.
    bool Delete(const MfxEvent* event);
    // Notes of key from become key to (both 0 to 127).
    void TransposeNote(int from, int to);
    // As above; with unique, a note moves only when no other note of key to (or, with
    // groups, of a key in the group that holds to) starts closer than window ticks,
    // counting only notes already settled; a note that cannot move is removed. groups is
    // a null-ended list of key lists ended by -1, or null.
    void TransposeNote(int from, int to, const int* const* groups, int window, bool unique);
    // Removes repeated notes of a key closer than window ticks, keeping the first.
    void DeleteDoubles(int window);
    void DeleteDoubles(int window, const int* const* groups, bool unique);

    // Searches and copies.
    // Whether a note of key starts within window ticks after (window >= 0) or before
    // (window < 0) the event, the event itself not counted.
    bool FindNote(const MfxEvent& event, int key, int window) const;
    // Whether a note of a key of group (ended by -1) other than exclude does.
    bool FindNotes(const MfxEvent& event, const int* group, int window, int exclude) const;
    // This track becomes a copy of track, keeping only the notes whose key is flagged in
    // keep (128 flags) when it is given.
    void Copy(const CMidiTrack& track, const bool* keep = nullptr);
    // The style (the second name) and the pattern (the name) joined by "/", every "\\"
    // turned into "/"; empty unless both are set.
    String getStyledPatternName() const;

    // Null when unset.
    const char* Name() const { return mName.get(); }
    const char* SecondName() const { return mName2.get(); }
    // Copies; null or empty removes.
    void SetName(const char* name);
    void SetSecondName(const char* name);
    void clearNames();

    int64_t mTPQ = 240; // ticks per quarter note
    int16_t mNumerator = 4;
    int16_t mDenominator = 4;
    int16_t mMeter3 = 4; // set equal to the denominator by reading a file

private:
    std::unique_ptr<char[]> mName2;
    std::unique_ptr<char[]> mName;

public:
    Events mEvents;
    int64_t mTempo = 500000; // microseconds per quarter note
    int16_t mLowKey = 127;
    int16_t mHighKey = 0;
    // The latest event time, a note counting up to its end (an open note at its start);
    // -1 when nothing was counted.
    int64_t mLastTick = -1;
    int32_t mKeyCount = 0;
    bool mKeyUsed[128] = {};

protected:
    void onInsertion(const MfxEvent& event);

private:
    void ResetStats();
};

} // namespace Zorvanta
