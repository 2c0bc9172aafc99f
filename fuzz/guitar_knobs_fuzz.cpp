// The guitar's knob blocks as a plug-in state carries them: the guitar knob set's stream
// and the editor's knob set's stream read from the input (a memory stream over it, as the
// front object hands state bytes), written back and read again with the same result (the
// guitar set's round trip for one input in 32); and the first 4-byte windows of the
// input read as packed chords, which must pack back to packets that read the same chords
// (chord_packet reads every window of its own inputs).
#include "ChordPacketCheck.h"
#include "FuzzKit.h"

#include "base/StreamBuffer.h"
#include "guitar/EditorKnobs.h"
#include "guitar/GuitarKnobs.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

template<class Load> void ReadBlock(const std::string& bytes, Load&& load)
{
    Zorvanta::StreamBuffer buffer(bytes.data(), bytes.size());
    Zorvanta::MemoryStream in(buffer);
    try {
        load(in);
    } catch (const Zorvanta::StreamBufferException&) {
        // A block that ends early stops there; the values read stay.
    }
}

// Every input saves a whole knob set: one buffer, written over from its start and cut to
// what was written, keeps its capacity.
Zorvanta::StreamBuffer& SaveBuffer()
{
    static Zorvanta::StreamBuffer* buffer = new Zorvanta::StreamBuffer; // lives to the end
    buffer->Seek(0, 0);
    return *buffer;
}

// The two guitar knob sets of every input, made once and renewed before each use: a set
// costs more to make than most inputs cost to read.
CGuitarKnobs& Renewed(int which)
{
    static CGuitarKnobs* sets[2] = {new CGuitarKnobs(nullptr, nullptr), new CGuitarKnobs(nullptr, nullptr)};
    sets[which]->Renew();
    return *sets[which];
}

// Saving and reading back every knob of the table costs far more than reading most inputs
// and does much the same work whatever the input: one input in 32, chosen by its
// bytes so that a finding replays, takes the round trip.
bool TakesRoundTrip(const std::string& bytes)
{
    return std::hash<std::string> {}(bytes) % 32 == 0;
}

void CheckGuitarKnobs(const std::string& bytes)
{
    CGuitarKnobs& knobs = Renewed(0);
    ReadBlock(bytes, [&](Zorvanta::InputStream& in) { knobs.Load(in, 0x10F); });
    if (!TakesRoundTrip(bytes))
        return;
    Zorvanta::MemoryStream out(SaveBuffer());
    if (!knobs.Save(out, 0x10F) || out.EndAtPos() == 0)
        std::abort();
    CGuitarKnobs& again = Renewed(1);
    out.Seek(0, 0);
    if (!again.Load(out, 0x10F))
        std::abort();
    for (long i = 0; i < guitarKnobsArrSize; ++i) {
        const MXKnobType& t = guitarKnobsArr[i];
        if (t.mType == MXKNOB_PRESET)
            continue;
        const long n = static_cast<long>(t.mIndex);
        const long value = knobs.p(n);
        if (value != again.p(n) || value < t.mMin || value > t.mMax)
            std::abort();
    }
}

void CheckEditorKnobs(const std::string& bytes)
{
    GuitarUI::GuitarKnobs knobs;
    ReadBlock(bytes, [&](Zorvanta::InputStream& in) { knobs.Load(in); });
    Zorvanta::StreamBuffer saved;
    Zorvanta::MemoryStream out(saved);
    if (!knobs.Save(out))
        std::abort();
    GuitarUI::GuitarKnobs again;
    out.Seek(0, 0);
    if (!again.Load(out))
        std::abort();
    for (int i = 0; i < GuitarUI::GuitarKnobs::kCount; ++i)
        if (knobs.Par(i) != again.Par(i))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckGuitarKnobs(bytes);
    CheckEditorKnobs(bytes);
    // A knob stream holds chords only by chance: a bounded look is enough here.
    kvfuzz::CheckChordPackets(data, std::min<size_t>(size, kvfuzz::kChordWindowsInKnobs + 3));
    return 0;
}
