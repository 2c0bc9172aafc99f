/*
 * Loads, saves, decodes and builds Standard MIDI Files, keeping every track as a raw byte block in
 * a linked list. Loading copies the chunks without looking at their events; the readers then walk
 * a block by a position and a running status that the caller holds, taking a delta time and then
 * an event in turn. The writers put bytes at a position and grow the block when needed. A failed
 * growth marks the track, and mf_save refuses to write a marked one.
 */
#include "base/MidiFile.h"

#include "base/Assert.h"
#include "base/StreamBuffer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Zorvanta {

namespace {

// Each byte is widened to unsigned before its shift, because a top byte of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t BE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16
        | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint16_t BE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void PutBE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void PutBE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// Discards count bytes of the stream; false when it ends first.
bool SkipBytes(InputStream& in, size_t count)
{
    // A fixed buffer means that a huge declared length costs no memory, and the first short read
    // ends the loop.
    uint8_t scratch[4096];
    while (count > 0) {
        const size_t n = std::min(count, sizeof scratch);
        if (in.Read(scratch, n) != n)
            return false;
        count -= n;
    }
    return true;
}

// Reads a track chunk's bytes. When the stream cannot tell how much it holds, the block
// grows with what actually arrives, so a false length cannot make us allocate for it.
int ReadBlock(InputStream& in, _track& track, uint32_t length)
{
    if (in.Remaining() != InputStream::kRemainingUnknown) {
        if (mf_add_tblk(&track, length) != MF_OK)
            return MF_NOMEM;
        if (length > 0 && in.Read(track.block, length) != length)
            return MF_FORMAT;
        track.used = length;
        return MF_OK;
    }
    // The step doubles from 64 KB, so a 100 KB chunk is read as 64 KB and then 36 KB. Only parts
    // that arrived in full are counted in used.
    size_t step = 64u << 10;
    while (track.used < length) {
        const size_t want = std::min<size_t>(length - track.used, step);
        if (mf_add_tblk(&track, track.used + want) != MF_OK)
            return MF_NOMEM;
        if (in.Read(track.block + track.used, want) != want)
            return MF_FORMAT;
        track.used += want;
        step *= 2;
    }
    return MF_OK;
}

// Tracks read before an error stay in the list; mf_load frees them.
int LoadChunks(MIDIFILE* mf, InputStream& in)
{
    uint8_t h[14];
    if (in.Read(h, sizeof h) != sizeof h)
        return MF_FORMAT;
    if (std::memcmp(h, "MThd", 4) != 0 || BE32(h + 4) != 6)
        return MF_FORMAT;
    mf->format = BE16(h + 8);
    mf->ntracks = BE16(h + 10);
    mf->division = BE16(h + 12);
    // Only MTrk chunks advance n. Other chunks are skipped without counting, and whatever follows
    // the last announced track is left unread.
    for (unsigned n = 0; n < mf->ntracks;) {
        uint8_t c[8];
        if (in.Read(c, sizeof c) != sizeof c)
            return MF_FORMAT;
        const uint32_t length = BE32(c + 4);
        if (!in.CheckLength(length))
            return MF_FORMAT;
        if (std::memcmp(c, "MTrk", 4) != 0) {
            if (!SkipBytes(in, length))
                return MF_FORMAT;
            continue;
        }
        // The limit is tested before a track is added or memory is reserved, and it does not apply
        // to skipped chunks.
        if (length > kMaxTrackChunk)
            return MF_FORMAT;
        _track* track = mf_add_track(mf);
        if (!track)
            return MF_NOMEM;
        const int rc = ReadBlock(in, *track, length);
        if (rc != MF_OK)
            return rc;
        ++n;
    }
    return MF_OK;
}

bool Grow(_track* track, size_t needed)
{
    if (needed <= track->capacity)
        return true;
    // Growing by half, but by at least 1000 bytes, keeps reallocations rare during many small
    // writes: 1000 becomes 2000 and 10000 becomes 15000. A single larger write raises the size to
    // what it needs.
    size_t size = track->capacity == 0 ? kFirstTrackBlock
                                       : track->capacity + std::max<size_t>(1000, track->capacity / 2);
    size = std::max(size, needed);
    if (mf_add_tblk(track, size) != MF_OK) {
        track->failed = true;
        return false;
    }
    return true;
}

// A pos below used overwrites bytes in place, and used rises only when the write ends beyond it.
// The source must not lie in this track's block, since growing can move the block before the copy.
bool WriteBytes(_track* track, size_t& pos, const uint8_t* bytes, size_t n)
{
    if (!Grow(track, pos + n))
        return false;
    std::memcpy(track->block + pos, bytes, n);
    pos += n;
    track->used = std::max(track->used, pos);
    return true;
}

} // namespace

// ---- Packets

bool Pkt::Assign(const MfxEvent& event)
{
    // Short messages are refused here, although MXMidiPkt::Assign would accept them.
    if (event.mKind < MfxEvent::Note || event.mKind > MfxEvent::Wheel)
        return false;
    MXMidiPkt p;
    if (!p.Assign(event))
        return false;
    status = p.mStatus;
    data1 = p.mData1;
    if (p.Len() == 3)
        data2 = p.mData2;
    return true;
}

MfxEvent Pkt::ToEvent() const
{
    const int high = status & 0xF0;
    // Program changes, system messages and values that are no status give kind None, whereas
    // MXMidiPkt::ToEvent would wrap them as short messages.
    if (high < 0x80 || high == 0xC0 || high == 0xF0) {
        MfxEvent none;
        none.mKind = MfxEvent::None;
        return none;
    }
    MXMidiPkt p(static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2));
    // MXMidiPkt::ToEvent would store a note-off's second data byte as release velocity. With the
    // status rewritten, 0x83, 60, 64 becomes a note on channel 3 with velocity 64, so only the
    // packet's own status still tells that it was a note-off.
    if (high == 0x80)
        p.mStatus = static_cast<uint8_t>(0x90 | (status & 0x0F)); // the note-off's velocity as velocity
    return p.ToEvent();
}

// ---- Record

void mf_init(MIDIFILE* mf)
{
    // The list pointer is overwritten without freeing anything, so a record that holds tracks
    // needs mf_free first.
    ZV_SAFE_ASSERT_RETURN(mf != nullptr, );
    mf->format = 1;
    mf->ntracks = 0;
    mf->division = 96;
    mf->first = nullptr;
}

_track* mf_add_track(MIDIFILE* mf)
{
    ZV_SAFE_ASSERT_RETURN(mf != nullptr, nullptr);
    auto* track = new (std::nothrow) _track;
    if (!track)
        return nullptr;
    // Following the links by address appends to an empty and a filled list alike and keeps file
    // order. The ntracks field is not touched, and mf_save writes no more tracks than it says, so
    // a caller that adds tracks must set it too.
    _track** at = &mf->first;
    while (*at)
        at = &(*at)->next;
    *at = track;
    return track;
}

int mf_add_tblk(_track* track, size_t size)
{
    ZV_SAFE_ASSERT_RETURN(track != nullptr, MF_NOMEM);
    if (size <= track->capacity)
        return MF_OK;
    // The result goes into a separate variable so that the old block stays owned by the track when
    // realloc fails. On success the block may have moved, which makes earlier pointers into it
    // invalid.
    void* block = std::realloc(track->block, size);
    if (!block)
        return MF_NOMEM;
    track->block = static_cast<uint8_t*>(block);
    track->capacity = size;
    return MF_OK;
}

void mf_free(MIDIFILE* mf)
{
    if (!mf)
        return;
    _track* t = mf->first;
    while (t) {
        _track* next = t->next;
        std::free(t->block);
        delete t;
        t = next;
    }
    // Clearing the pointer makes a second call harmless. The header fields keep their values.
    mf->first = nullptr;
}

int mf_load(MIDIFILE* mf, InputStream& in)
{
    ZV_SAFE_ASSERT_RETURN(mf != nullptr, MF_FORMAT);
    // The old list is released first, so mf->first must be null or a valid list on entry.
    mf_free(mf);
    int rc;
    try {
        rc = LoadChunks(mf, in);
    } catch (const StreamBufferException&) {
        rc = MF_FORMAT;
    }
    if (rc != MF_OK)
        mf_free(mf);
    return rc;
}

int mf_save(const MIDIFILE* mf, OutputStream& out)
{
    ZV_SAFE_ASSERT_RETURN(mf != nullptr, MF_WRITE);
    // Counting before anything is written lets a marked track stop the save with no output. The
    // header then announces only tracks that exist: with ntracks 3 and two tracks in the list, it
    // says 2.
    unsigned present = 0;
    for (const _track* t = mf->first; t && present < mf->ntracks; t = t->next) {
        if (t->failed)
            return MF_NOMEM;
        ++present;
    }
    uint8_t h[14];
    std::memcpy(h, "MThd", 4);
    PutBE32(h + 4, 6);
    PutBE16(h + 8, mf->format);
    PutBE16(h + 10, static_cast<uint16_t>(present));
    PutBE16(h + 12, mf->division);
    if (out.Write(h, sizeof h) != sizeof h)
        return MF_WRITE;
    const _track* t = mf->first;
    for (unsigned n = 0; n < present; ++n, t = t->next) {
        uint8_t c[8];
        std::memcpy(c, "MTrk", 4);
        PutBE32(c + 4, static_cast<uint32_t>(t->used));
        if (out.Write(c, sizeof c) != sizeof c)
            return MF_WRITE;
        if (t->used > 0 && out.Write(t->block, t->used) != t->used)
            return MF_WRITE;
    }
    return MF_OK;
}

// ---- Decoding

bool read_delta(const _track& track, size_t& pos, uint32_t& value)
{
    value = 0;
    // Each byte adds seven bits, high group first, and a clear top bit ends the number: 0x81 0x48
    // gives 1 * 128 + 72 = 200. A fourth byte that still has its top bit set is an error.
    for (int i = 0; i < 4; ++i) {
        if (pos >= track.used)
            return false;
        const uint8_t b = track.block[pos++];
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Expects pos just after a delta time and running at 0 at the start of a track. Only meta events
// fill data and length, and data points into the track's block, so it is valid only until the
// block grows. System exclusive bytes are stepped over and not handed out.
MfRead read_event(
    const _track& track, size_t& pos, Pkt& pkt, int& running, const uint8_t** data, uint32_t* length)
{
    if (pos >= track.used)
        return MfRead::Malformed;
    const uint8_t* b = track.block;
    int status = b[pos];
    if (status < 0x80) {
        // Running status: the byte is the first data byte of a repeated channel message.
        if (running < 0x80 || running >= 0xF0)
            return MfRead::Malformed;
        status = running;
    } else {
        ++pos;
    }
    pkt.status = static_cast<int16_t>(status);
    pkt.data1 = 0;
    pkt.data2 = 0;
    const size_t left = track.used - pos;

    if (status < 0xF0) {
        running = status;
        const size_t n = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
        // The count is tested first, so neither data byte is read beyond the used bytes.
        if (left < n || b[pos] >= 0x80 || (n == 2 && b[pos + 1] >= 0x80))
            return MfRead::Malformed;
        pkt.data1 = b[pos];
        if (n == 2)
            pkt.data2 = b[pos + 1];
        pos += n;
        // A note-on with velocity 0 is reported as a note-off, 0x91 60 0 as status 0x81. The
        // running status stays 0x91, so a following event without a status byte is still decoded
        // as a note-on.
        if ((status & 0xF0) == 0x90 && pkt.data2 == 0)
            pkt.status = static_cast<int16_t>(0x80 | (status & 0x0F));
        return MfRead::Event;
    }
    if (status == 0xF0 || status == 0xF7) {
        uint32_t n = 0;
        // Comparing n with the bytes left, not pos + n with used, cannot overflow.
        if (!read_delta(track, pos, n) || track.used - pos < n)
            return MfRead::Malformed;
        pos += n;
        return MfRead::Event;
    }
    if (status == 0xFF) {
        if (left < 1)
            return MfRead::Malformed;
        const int type = b[pos++];
        uint32_t n = 0;
        if (!read_delta(track, pos, n) || track.used - pos < n)
            return MfRead::Malformed;
        pkt.data1 = static_cast<int16_t>(type);
        if (data)
            *data = b + pos;
        if (length)
            *length = n;
        pos += n;
        return type == 0x2F ? MfRead::EndOfTrack : MfRead::Event;
    }
    return MfRead::Event; // other system messages carry no data here
}

namespace {

// Walks a track from pos, calling visit(pkt, data, length, ticks) for each event until
// visit returns true (found), the end of the track, or damage.
template<class Visit>
bool WalkTrack(const _track& track, size_t& pos, long& ticks, int& running, Visit&& visit)
{
    // A false result covers no match, end of track and damage alike. After a match pos lies behind
    // the event and ticks includes its delta, so another call with the same variables continues
    // from there.
    while (pos < track.used) {
        uint32_t delta = 0;
        if (!read_delta(track, pos, delta))
            return false;
        ticks += delta;
        Pkt pkt;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (read_event(track, pos, pkt, running, &data, &length) != MfRead::Event)
            return false;
        if (visit(pkt, data, length))
            return true;
    }
    return false;
}

} // namespace

// Repeated calls with the same pos, ticks and running deliver the tempo changes one by one. The
// three bytes form microseconds per quarter note: 07 A1 20 gives 500000. On false, tempo is
// unchanged.
bool read_tempo(const _track& track, size_t& pos, long& tempo, long& ticks, int& running)
{
    return WalkTrack(track, pos, ticks, running, [&](const Pkt& pkt, const uint8_t* data, uint32_t length) {
        if (pkt.status != 0xFF || pkt.data1 != 0x51 || length < 3)
            return false;
        tempo = static_cast<long>(data[0]) << 16 | static_cast<long>(data[1]) << 8 | data[2];
        return true;
    });
}

// Starts at the beginning each time and takes the first time signature. The second byte is a power
// of two, so 6 and 3 mean 6/8.
bool get_meter(const _track& track, int& numerator, int& power)
{
    size_t pos = 0;
    long ticks = 0;
    int running = 0;
    return WalkTrack(track, pos, ticks, running, [&](const Pkt& pkt, const uint8_t* data, uint32_t length) {
        if (pkt.status != 0xFF || pkt.data1 != 0x58 || length < 2)
            return false;
        numerator = data[0];
        power = data[1];
        return true;
    });
}

// Bytes after the end-of-track event are not examined, and a track that stops cleanly without one,
// even an empty one, passes.
bool mf_check_track(const _track& track)
{
    size_t pos = 0;
    int running = 0;
    while (pos < track.used) {
        uint32_t delta = 0;
        Pkt pkt;
        if (!read_delta(track, pos, delta))
            return false;
        const MfRead r = read_event(track, pos, pkt, running);
        if (r == MfRead::Malformed)
            return false;
        if (r == MfRead::EndOfTrack)
            return true;
    }
    return true;
}

_track* mf_last_netrack(MIDIFILE* mf)
{
    if (!mf || !mf->first)
        return nullptr;
    // Later matches replace earlier ones: with notes in the second and third of four tracks, the
    // third is returned. The first track is never searched and serves as the fallback, with or
    // without notes.
    _track* last = nullptr;
    for (_track* t = mf->first->next; t; t = t->next) {
        size_t pos = 0;
        long ticks = 0;
        int running = 0;
        if (WalkTrack(*t, pos, ticks, running,
                [](const Pkt& pkt, const uint8_t*, uint32_t) { return pkt.IsNote(); }))
            last = t;
    }
    return last ? last : mf->first;
}

// ---- Encoding

bool write_byte(_track* track, size_t& pos, uint8_t byte)
{
    ZV_SAFE_ASSERT_RETURN(track != nullptr, false);
    return WriteBytes(track, pos, &byte, 1);
}

bool write_delta(_track* track, size_t& pos, uint32_t value)
{
    ZV_SAFE_ASSERT_RETURN(track != nullptr, false);
    uint8_t bytes[5];
    size_t n = 0;
    // Leading zero groups are dropped and every group but the last gets the top bit: 200 becomes
    // 0x81 0x48, and 0 becomes a single zero byte. Values must stay below 0x10000000 to fit the
    // four bytes read_delta accepts.
    for (int shift = 28; shift > 0; shift -= 7) {
        const uint8_t group = static_cast<uint8_t>((value >> shift) & 0x7F);
        if (group != 0 || n > 0)
            bytes[n++] = group | 0x80;
    }
    bytes[n++] = static_cast<uint8_t>(value & 0x7F);
    return WriteBytes(track, pos, bytes, n);
}

bool write_event(_track* track, size_t& pos, const Pkt& pkt)
{
    ZV_SAFE_ASSERT_RETURN(track != nullptr, false);
    ZV_SAFE_ASSERT_RETURN(pkt.status >= 0x80 && pkt.status < 0xF0, false);
    // Data bytes are cut to seven bits because a set top bit would be read as a status. The status
    // is written each time, with no running status.
    const uint8_t bytes[3] = {static_cast<uint8_t>(pkt.status), static_cast<uint8_t>(pkt.data1 & 0x7F),
        static_cast<uint8_t>(pkt.data2 & 0x7F)};
    return WriteBytes(track, pos, bytes, static_cast<size_t>(pkt.Len()));
}

bool write_midievent(_track* track, uint32_t delta, const Pkt& pkt)
{
    ZV_SAFE_ASSERT_RETURN(track != nullptr, false);
    size_t pos = track->used;
    return write_delta(track, pos, delta) && write_event(track, pos, pkt);
}

// Leaves the event incomplete: the caller must append the length and the data next.
bool write_metaevent_header(_track* track, uint32_t delta, int type)
{
    ZV_SAFE_ASSERT_RETURN(track != nullptr, false);
    size_t pos = track->used;
    return write_delta(track, pos, delta) && write_byte(track, pos, 0xFF)
        && write_byte(track, pos, static_cast<uint8_t>(type));
}

bool write_metaevent(_track* track, uint32_t delta, int type, uint32_t length, ...)
{
    if (!write_metaevent_header(track, delta, type))
        return false;
    size_t pos = track->used;
    bool ok = write_delta(track, pos, length);
    va_list args;
    va_start(args, length);
    // Exactly length values must be passed, each as an int. After a failed write the loop still
    // takes the rest but writes no more.
    for (uint32_t i = 0; i < length; ++i) {
        const int byte = va_arg(args, int);
        ok = ok && write_byte(track, pos, static_cast<uint8_t>(byte));
    }
    va_end(args);
    return ok;
}

bool write_metaevent_data(_track* track, uint32_t delta, int type, const void* data, uint32_t length)
{
    if (!write_metaevent_header(track, delta, type))
        return false;
    size_t pos = track->used;
    // With length 0 the data pointer is not used and may be null.
    return write_delta(track, pos, length)
        && (length == 0 || WriteBytes(track, pos, static_cast<const uint8_t*>(data), length));
}

// The high byte goes first, so 96 is written as 00 00 00 60.
bool write_ulong(uint32_t value, OutputStream& out)
{
    uint8_t b[4];
    PutBE32(b, value);
    return out.Write(b, 4) == 4;
}

} // namespace Zorvanta
