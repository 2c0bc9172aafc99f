// The guitar's knob blocks as a plug-in state carries them: the guitar knob set's stream
// and the editor's knob set's stream read from the input (a memory stream over it, as the
// front object hands state bytes), written back and read again with the same result; and
// every 4-byte window of the input read as a packed chord, which must pack back to a
// packet that reads the same chord.
#include "FuzzKit.h"

#include "base/StreamBuffer.h"
#include "chords/Kord.h"
#include "guitar/ChordPacket.h"
#include "guitar/EditorKnobs.h"
#include "guitar/GuitarKnobs.h"

#include <cstdlib>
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

void CheckGuitarKnobs(const std::string& bytes)
{
    CGuitarKnobs knobs(nullptr, nullptr);
    ReadBlock(bytes, [&](Zorvanta::InputStream& in) { knobs.Load(in, 0x10F); });
    Zorvanta::StreamBuffer saved;
    Zorvanta::MemoryStream out(saved);
    if (!knobs.Save(out, 0x10F))
        std::abort();
    CGuitarKnobs again(nullptr, nullptr);
    out.Seek(0, 0);
    if (!again.Load(out, 0x10F))
        std::abort();
    for (long i = 0; i < guitarKnobsArrSize; ++i) {
        const MXKnobType& t = guitarKnobsArr[i];
        const long n = static_cast<long>(t.mIndex);
        if (t.mType != MXKNOB_PRESET
            && (knobs.p(n) != again.p(n) || knobs.p(n) < t.mMin || knobs.p(n) > t.mMax))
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

void CheckChordPackets(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 4 <= size; ++i) {
        const MXMidiPkt pkt(data[i], data[i + 1], data[i + 2], data[i + 3]);
        Kord chord;
        if (!pkt2Chord(chord, pkt))
            continue;
        MXMidiPkt packed;
        Kord back;
        if (!chord2Pkt(packed, chord) || !pkt2Chord(back, packed))
            std::abort();
        // A regular chord without root or type is no chord: it packs as the empty one.
        const bool noChord = chord.isRegularKord() && chord.root() == -1;
        if (noChord ? back.kind() != Kord::kEmpty : !(back == chord))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckGuitarKnobs(bytes);
    CheckEditorKnobs(bytes);
    CheckChordPackets(data, size);
    return 0;
}
