// A Standard MIDI File as the pattern library and the pattern player's state read one: into a track
// through a file stream, written back as a format-0 file that must read again, and the
// raw record's tracks decoded event by event.
#include "FuzzKit.h"

#include "base/MidiFile.h"
#include "base/MidiTrack.h"
#include "base/StreamBuffer.h"

#include <cstdio>
#include <cstdlib>

using namespace Zorvanta;

namespace {

void DecodeTracks(const uint8_t* data, size_t size)
{
    StreamBuffer buffer(data, size);
    MemoryStream stream(buffer);
    MIDIFILE mf;
    mf_init(&mf);
    try {
        if (mf_load(&mf, stream) == MF_OK) {
            for (_track* t = mf.first; t; t = t->next) {
                mf_check_track(*t);
                int numerator = 0, power = 0;
                get_meter(*t, numerator, power);
                size_t pos = 0;
                long tempo = 0, ticks = 0;
                int running = 0;
                while (read_tempo(*t, pos, tempo, ticks, running)) {
                }
                pos = 0;
                running = 0;
                Pkt pkt;
                const uint8_t* meta = nullptr;
                uint32_t length = 0, delta = 0;
                while (read_delta(*t, pos, delta) && read_event(*t, pos, pkt, running, &meta, &length) == MfRead::Event)
                    pkt.ToEvent();
            }
            mf_last_netrack(&mf);
        }
    } catch (const StreamBufferException&) {
    }
    mf_free(&mf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    CMidiTrack track;
    SimpleStream<FILE*> in(file);
    const bool loaded = track.Load(in, nullptr, nullptr) == 0;
    std::fclose(file);
    if (loaded) {
        track.numberOfBars();
        StreamBuffer written;
        MemoryStream out(written);
        if (track.Save(out) == 0) {
            // What the track writes it must read back (less the controllers it leaves out).
            written.Seek(0, SEEK_SET);
            CMidiTrack again;
            if (again.Load(out, nullptr, nullptr) != 0 || again.mEvents.size() > track.mEvents.size())
                std::abort();
        }
    }
    DecodeTracks(data, size);
    return 0;
}
