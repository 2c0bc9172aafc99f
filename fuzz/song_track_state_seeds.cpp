// Song track states written by the song track itself: an empty song and one of three
// fragments at different tempo types and velocity offsets.
#include "FuzzKit.h"
#include "LooperFuzzKit.h"

#include "base/StreamBuffer.h"
#include "looper/PatternTrack.h"

using namespace Zorvanta;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    looper::PatternTrack song(nullptr);
    seeds.Add("empty", kvfuzz::SavedState(song));

    // The song is built through its own state form: fragments whose patterns are kept
    // inside it.
    StreamBuffer buffer;
    MemoryStream state(buffer);
    state.WriteUInt32(looper::PatternTrack::kStateVersion);
    state.WriteUInt32(3);
    for (int i = 0; i < 3; ++i) {
        StreamBuffer recordBuffer;
        MemoryStream record(recordBuffer);
        record.WriteFloat64(8.0 * i + 0.25);
        record.WriteFloat64(6.5);
        record.Write(String("Rock"));
        record.Write(String("Strum"));
        CMidiTrack pattern;
        pattern.mTPQ = 480;
        for (int n = 0; n < 4; ++n) {
            MfxEvent note;
            note.mTime = n * 480;
            note.mKind = MfxEvent::Note;
            note.mKey = static_cast<uint8_t>(n);
            note.mVelocity = 90;
            note.mDuration = 470;
            pattern.insert(note);
        }
        pattern.Save(record);
        record.WriteInt8(static_cast<int8_t>(i));
        record.WriteInt8(static_cast<int8_t>(10 * i - 10));
        state.WriteUInt32(static_cast<uint32_t>(recordBuffer.GetSize()));
        state.Write(recordBuffer.GetBuffer(), recordBuffer.GetSize());
    }
    song.LoadFrom(buffer.GetBuffer(), buffer.GetSize());
    seeds.Add("three_fragments", kvfuzz::SavedState(song));
}
