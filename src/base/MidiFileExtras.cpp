// Track-block helpers of the MIDI-file record, tempo conversion, and saving and loading a
// record on a path.
#include "base/MidiFile.h"

#include "base/FileBytes.h"
#include "base/StreamBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Zorvanta {

namespace {

constexpr long kDefaultTempo = 500000; // microseconds per quarter note: 120 a minute

// Calls visit(ticksSoFar, tempo) at every usable tempo event, in order.
template <class Visit>
void ForEachTempo(const _track& track, Visit visit)
{
    // read_tempo carries its place in pos, ticks and running from one call to the next, so all
    // three live outside the loop. A tempo of 0 is not visited, yet its delta still counts because
    // ticks is a running total.
    size_t pos = 0;
    long ticks = 0;
    int running = 0;
    long tempo = 0;
    while (read_tempo(track, pos, tempo, ticks, running)) {
        if (tempo > 0 && !visit(ticks, tempo))
            return;
    }
}

// The data of the first meta event of the type, or null.
uint8_t* FirstMeta(_track* track, int type, uint32_t& length)
{
    if (!track || !track->block)
        return nullptr;
    // The pointer handed back lies inside the track's own block, which lets set_meter and set_sig
    // patch bytes in place. It goes stale once the block is regrown or freed, and length has
    // meaning only when the result is not null.
    size_t pos = 0;
    int running = 0;
    for (;;) {
        uint32_t delta = 0;
        if (!read_delta(*track, pos, delta))
            return nullptr;
        Pkt pkt;
        const uint8_t* data = nullptr;
        const MfRead r = read_event(*track, pos, pkt, running, &data, &length);
        if (r != MfRead::Event)
            return nullptr;
        if (pkt.status == 0xFF && pkt.data1 == type && data)
            return const_cast<uint8_t*>(data);
    }
}

} // namespace

_track* mf_last_track(MIDIFILE* mf)
{
    _track* last = mf ? mf->first : nullptr;
    while (last && last->next)
        last = last->next;
    return last;
}

int mf_grow_tblk(_track* track, size_t size)
{
    if (!track || track->capacity >= size)
        return MF_NOMEM;
    return mf_add_tblk(track, size);
}

int copy_track(_track* to, const _track* from)
{
    if (!to || !from)
        return MF_NOMEM;
    // The copy is complete before the old block is freed, so a failed allocation leaves the target
    // as it was. An empty source gives a null block and capacity 0.
    uint8_t* block = nullptr;
    if (from->used > 0) {
        block = static_cast<uint8_t*>(std::malloc(from->used));
        if (!block)
            return MF_NOMEM;
        std::memcpy(block, from->block, from->used);
    }
    std::free(to->block);
    to->block = block;
    to->capacity = from->used;
    to->used = from->used;
    to->failed = false;
    return MF_OK;
}

int set_meter(_track* track, int numerator, int denominatorPower)
{
    uint32_t length = 0;
    uint8_t* data = FirstMeta(track, 0x58, length);
    // The length check keeps both writes inside the event's data; any bytes after the second stay
    // as they are.
    if (!data || length < 2)
        return 0;
    data[0] = static_cast<uint8_t>(numerator);
    data[1] = static_cast<uint8_t>(denominatorPower);
    return 1;
}

int set_sig(_track* track, int key)
{
    uint32_t length = 0;
    uint8_t* data = FirstMeta(track, 0x59, length);
    if (!data || length < 1)
        return 0;
    // A negative key is stored as its two's complement byte, so -3 becomes 0xFD.
    data[0] = static_cast<uint8_t>(static_cast<int8_t>(key));
    return 1;
}

long tick2msec(const _track& track, long tick, int division)
{
    if (division <= 0)
        return -1;
    // Microseconds times division, summed segment by segment.
    long double total = 0;
    long at = 0;
    long tempo = kDefaultTempo;
    ForEachTempo(track, [&](long ticks, long next) {
        // A tempo event at or after the wanted tick cannot affect the result, so the walk ends
        // there.
        if (ticks >= tick)
            return false;
        total += static_cast<long double>(ticks - at) * tempo;
        at = ticks;
        tempo = next;
        return true;
    });
    // The last stretch runs at the tempo in force. With division 96 and no tempo events, tick 96
    // gives 96 * 500000 / 96 / 1000 = 500 ms.
    total += static_cast<long double>(tick - at) * tempo;
    return static_cast<long>(total / division / 1000.0L);
}

long msec2tick(const _track& track, long msec, int division)
{
    if (division <= 0)
        return -1;
    const long double target = static_cast<long double>(msec) * 1000.0L * division;
    long double total = 0;
    long at = 0;
    long tempo = kDefaultTempo;
    ForEachTempo(track, [&](long ticks, long next) {
        const long double upTo = total + static_cast<long double>(ticks - at) * tempo;
        // The target lies in the segment before this event, so at, total and tempo must stay
        // unchanged for the final division.
        if (upTo >= target)
            return false;
        total = upTo;
        at = ticks;
        tempo = next;
        return true;
    });
    // At division 96 and the default tempo, 500 ms gives a target of 48000000, and dividing by
    // 500000 yields tick 96. Fractions are cut off.
    return at + static_cast<long>((target - total) / tempo);
}

int mf_save(const MIDIFILE* mf, const char* path)
{
    if (!mf || !path || !*path)
        return MF_WRITE;
    // The whole file is built in memory first, so an error while encoding never reaches the disk.
    std::string bytes;
    StringOutputStream out(bytes);
    const int written = mf_save(mf, out);
    if (written != MF_OK)
        return written;
    return ReplaceFileBytes(path, bytes) ? MF_OK : MF_WRITE;
}

int mf_load(MIDIFILE* mf, const char* path)
{
    if (!mf || !path)
        return -1;
    std::string bytes;
    if (!ReadFileBytes(path, bytes, size_t(kMaxTrackChunk) * 4))
        return -1;
    auto* buffer = new StreamBuffer(bytes.data(), bytes.size());
    int result = MF_FORMAT;
    try {
        MemoryStream in(*buffer);
        result = mf_load(mf, in);
    } catch (...) {
        // Catching here makes sure Release below is reached whatever the reader throws.
        result = MF_FORMAT;
    }
    buffer->Release();
    return result;
}

} // namespace Zorvanta
