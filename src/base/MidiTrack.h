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
