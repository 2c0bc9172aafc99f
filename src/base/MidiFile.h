#pragma once
// A small reader and writer of Standard MIDI Files over an in-memory record (MIDIFILE)
// whose tracks are raw byte blocks, with the helpers that encode and decode
// variable-length quantities, channel messages and meta events. CMidiTrack builds on it.
//
// Reading trusts nothing in the data: chunk lengths are checked against what the stream
// holds before anything is allocated, chunks other than "MThd" and "MTrk" are skipped,
// and every delta and event is checked against the end of its block.
//
// Thread roles: [control]. Records and blocks allocate; not for the audio thread.

#include "base/MfxEvent.h"
#include "base/Stream.h"

#include <cstddef>
#include <cstdint>

namespace Zorvanta {

// One channel message, as the file layer passes it (only the low 8 bits are used).
struct Pkt {
    int16_t status = 0;
    int16_t data1 = 0;
    int16_t data2 = 0;

    int Len() const
    {
        const int high = status & 0xF0;
        return (high == 0xC0 || high == 0xD0) ? 2 : 3;
    }
    bool IsNote() const { return status >= 0x80 && status <= 0x9F; }
    bool IsNoteOn() const { return (status & 0xF0) == 0x90 && (data2 & 0xFF) != 0; }
    bool IsNoteOff() const
    {
        return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && (data2 & 0xFF) == 0);
    }

    // Events of kinds Note..Wheel; false (packet unchanged) for others.
    bool Assign(const MfxEvent& event);
    // Kind None for statuses that are no channel message and for program changes. A
    // note-off gives a note whose velocity is the note-off's velocity.
    MfxEvent ToEvent() const;
};

struct _track {
    size_t capacity = 0;
    size_t used = 0;
    uint8_t* block = nullptr; // malloc'ed, grown by realloc
    _track* next = nullptr;
    bool failed = false; // a write could not grow the block
};

struct MIDIFILE {
    uint16_t format = 1;
    uint16_t ntracks = 0;
    uint16_t division = 96;
    _track* first = nullptr;
};

// Results of mf_load and mf_save.
constexpr int MF_OK = 0;
constexpr int MF_NOMEM = -2;
constexpr int MF_FORMAT = -3; // no Standard MIDI File, or a damaged one
constexpr int MF_WRITE = -4; // the stream refused bytes

// Longest track chunk accepted.
constexpr uint32_t kMaxTrackChunk = 64u << 20;
// Largest value a variable-length quantity of a file may hold (four bytes).
constexpr uint32_t kMaxDelta = 0x0FFFFFFF;
// First size of a block the writer creates.
constexpr size_t kFirstTrackBlock = 20021;

// Format 1, no tracks, division 96.
void mf_init(MIDIFILE* mf);
// A new empty track at the end of the list; null when memory runs out.
_track* mf_add_track(MIDIFILE* mf);
// Gives the track a block of at least size bytes: MF_OK or MF_NOMEM.
int mf_add_tblk(_track* track, size_t size);
// Frees every block and track; the record has no tracks afterwards.
void mf_free(MIDIFILE* mf);

// Reads the header chunk and as many "MTrk" chunks as it declares, skipping chunks of
// other types between them, and consumes nothing after the last one. MF_FORMAT for a
// wrong header, a chunk length beyond the stream or kMaxTrackChunk, or an early end;
// the record then holds no tracks.
int mf_load(MIDIFILE* mf, InputStream& in);
// Writes the header and the record's tracks.
int mf_save(const MIDIFILE* mf, OutputStream& out);

// Outcome of decoding one event.
enum class MfRead { Event, EndOfTrack, Malformed };

// The variable-length quantity at pos (at most four bytes); pos moves past it. False when
// it runs past the block or is longer than four bytes.
bool read_delta(const _track& track, size_t& pos, uint32_t& value);
// The event at pos. Channel messages come back in pkt (a note-on of velocity 0 as a
// note-off); meta events as status 0xFF with the type in data1 and, when asked for, their
// data and its length; system-exclusive events are skipped. A data byte in place of a
// status reuses the running status of the last channel message; meta and
// system-exclusive events leave it alone. EndOfTrack for the end-of-track meta event;
// Malformed when the event runs past the block or a data byte has no running status to
// use.
MfRead read_event(const _track& track, size_t& pos, Pkt& pkt, int& running, const uint8_t** data = nullptr,
    uint32_t* length = nullptr);
// From pos, adds each delta to ticks and reads events until a tempo meta event: true with
// its microseconds per quarter note. False at the end of the track or on damage.
bool read_tempo(const _track& track, size_t& pos, long& tempo, long& ticks, int& running);
// The first time signature of the track: its numerator and denominator power. False
// (outputs unchanged) when there is none.
bool get_meter(const _track& track, int& numerator, int& power);
// True when the whole track decodes within its block. The end of the block in place of
// an end-of-track event counts as the end.
bool mf_check_track(const _track& track);
// The last track after the first that holds a note; the first track when none does.
_track* mf_last_netrack(MIDIFILE* mf);

// Writers. Each grows the block as needed; when it cannot, the track is marked failed
// and the write is dropped.
bool write_byte(_track* track, size_t& pos, uint8_t byte);
// Groups of seven bits from bit 28 down, leading zero groups left out, the last group
// always written.
bool write_delta(_track* track, size_t& pos, uint32_t value);
// Status and data bytes, never running status.
bool write_event(_track* track, size_t& pos, const Pkt& pkt);
// The delta and the event at the end of the track.
bool write_midievent(_track* track, uint32_t delta, const Pkt& pkt);
// The delta, 0xFF and the type at the end of the track.
bool write_metaevent_header(_track* track, uint32_t delta, int type);
// A whole meta event: header, length, then length bytes taken from the int arguments.
bool write_metaevent(_track* track, uint32_t delta, int type, uint32_t length, ...);
// A whole meta event whose data is given as bytes.
bool write_metaevent_data(_track* track, uint32_t delta, int type, const void* data, uint32_t length);
// A big-endian 32-bit value.
bool write_ulong(uint32_t value, OutputStream& out);

// The last track, null when there is none.
_track* mf_last_track(MIDIFILE* mf);
// Grows the track's block to size bytes: MF_OK, or MF_NOMEM when the block is not
// smaller than size or memory runs out.
int mf_grow_tblk(_track* track, size_t size);
// to's data becomes a copy of from's: MF_OK or MF_NOMEM.
int copy_track(_track* to, const _track* from);
// Overwrite the data of the track's first time signature (numerator and the power of two
// of the denominator, as the file holds it), respectively key signature (sharps positive,
// flats negative): 1 when done, 0 when the track has none.
int set_meter(_track* track, int numerator, int denominatorPower);
int set_sig(_track* track, int key);
// Between ticks and milliseconds through the track's tempo events at division ticks per
// quarter note; a tempo of 0 is skipped (the one before holds, at first 120 quarter notes
// a minute). -1 for a division of 0 or less.
long tick2msec(const _track& track, long tick, int division);
long msec2tick(const _track& track, long msec, int division);
// The writer and reader on a file. Saving writes a file beside path and renames it over
// path once all is written, so a failed save (MF_WRITE) leaves the old file as it was.
// Loading answers -1 when the file cannot be opened and MF_FORMAT for anything but a
// Standard MIDI File.
int mf_save(const MIDIFILE* mf, const char* path);
int mf_load(MIDIFILE* mf, const char* path);

} // namespace Zorvanta
