// Chords made as the chord hand makes them from outside input: held keys from MIDI,
// chord settings from knob files (each value held to its knob's range, as loading does),
// and chord values from packed chords, whatever their fields. The voices, key links and
// note lists must stay within their arrays.
#include "FuzzKit.h"

#include "guitar/Chord.h"
#include "guitar/ChordKnobs.h"
#include "guitar/GuitarKnobs.h"

#include <cstdlib>

namespace {

// The order is part of the input format, because the entry function takes one byte per entry
// before any chord data. Adding, removing or moving an entry changes what existing inputs mean.
constexpr long kSettings[] = {ck::kChordMode, ck::kChordBass, ck::kChordPosition, ck::kChordPositionBase,
    ck::kFixedShape, ck::kLegato, ck::kCheckSpan, ck::kCheckSpread, ck::kCheckThree, ck::kBaritone,
    ck::kHarmonyMemory, ck::kAutoChordOn, ck::kPlayMode, ck::kIntervalMode, ck::kBassMode, ck::kBassDown,
    ck::kBassLegato, ck::kLegatoOctaves, ck::kLegatoBass, ck::kTwoKeys, ck::kAddVoices, ck::kAddRules,
    ck::kExtraDrops, ck::kBassRange, ck::kBassAdd, ck::kRange, ck::kAlteredFifth, ck::kCrossRelease,
    ck::kCrossInterval, ck::kAutoInvLow, ck::kAutoInvHigh, ck::kSeventhForFifth, ck::kSeventhDoubling,
    ck::kFifthReading, ck::kCloseThird, ck::kAlwaysBass, ck::kMelodyLow, ck::kBassLowest, ck::kMelodyPitch,
    ck::kAutoChordCount, ck::kAutoChordNote1};

// Lengths may equal kLen, since a full array is valid, but links and bass voices are indices and
// must stay below it. A voiceLink of -1 is accepted, and the bass voices have no lower bound here.
void Check(const CChordConstructor& cc)
{
    if (cc.gVoicesLen < 0 || cc.gVoicesLen > CChordConstructor::kLen || cc.gChordLen < 0
        || cc.gChordLen > CChordConstructor::kLen)
        std::abort();
    for (int k = 0; k < cc.gChordLen; ++k)
        if (cc.gChord[k].voiceLink < -1 || cc.gChord[k].voiceLink >= CChordConstructor::kLen)
            std::abort();
    if (cc.mBassVoice1 >= CChordConstructor::kLen || cc.mBassVoice2 >= CChordConstructor::kLen)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::Reader in(data, size);
    CGuitarKnobs knobs(nullptr, nullptr);
    CChordConstructor cc;
    cc.setKnobs(&knobs);
    for (long id : kSettings) {
        const long lo = knobs.GetMinKnobValue(id);
        const long hi = knobs.GetMaxKnobValue(id);
        const uint8_t b = in.Byte();
        if (b != 0) // zero keeps the default
            knobs.p(id, lo + static_cast<long>(b) % (hi - lo + 1), true, true);
    }
    // The same constructor and knobs serve all rounds, so a later chord is built on the state
    // earlier ones left behind. Eight rounds at most keep long inputs quick.
    for (int round = 0; round < 8 && in.Left() > 0; ++round) {
        const uint8_t what = in.Byte();
        if (what & 1) {
            // Held keys, the engine's counters, then a chord from them.
            cc.gChordLen = static_cast<int16_t>(1 + in.Byte() % 6);
            for (int k = 0; k < cc.gChordLen; ++k) {
                ChordT& key = cc.gChord[k];
                // Clearing comes first because the array outlives the round and only three fields
                // are set below; otherwise an old voiceLink would carry over.
                key = ChordT {};
                key.pitch = static_cast<int16_t>(in.Byte() & 0x7F);
                key.active = (in.Byte() & 7) != 0;
                key.newKey = static_cast<int16_t>(in.Byte() % 3);
            }
            cc.mNewKeys = static_cast<int16_t>(in.Byte() % 4);
            cc.mLegatoLimit = static_cast<int16_t>(in.Byte() % 4);
            cc.mReleaseTop = static_cast<int16_t>(static_cast<int>(in.Byte() % 3) - 1);
            cc.mKeepVoicing = in.Byte() & 1;
            cc.mLowerSmall = in.Byte() & 1;
            const short bass = (in.Byte() & 1) ? static_cast<short>(in.Byte() & 0x7F) : -1;
            // Byte values fold to -1 through 9: 0 gives -1, 10 gives 9 and 11 gives -1 again.
            const auto mode = static_cast<short>(in.Byte() % 11) - 1;
            cc.makeChord(-1, static_cast<short>(mode), (in.Byte() & 1) != 0, 0, bass, (in.Byte() & 1) != 0, -1,
                (in.Byte() & 1) != 0);
            Check(cc);
        } else {
            // A chord value of any root, type, bass and accidentals.
            CChord chord;
            const uint8_t root = in.Byte();
            // Pitches 0 to 131 are set; a byte from 132 up leaves the root as CChord constructs
            // it.
            if (root < 12 * 11)
                chord.root.SetPitch(static_cast<short>(root));
            if (in.Byte() & 1)
                chord.root.Enharmonic();
            // All 16 bits are taken unchecked, so types outside the chord table reach makeChord
            // too.
            chord.type = in.U16();
            const uint8_t bass = in.Byte();
            if (bass < 128)
                chord.bass.SetPitch(bass);
            chord.notesGiven = (in.Byte() & 3) == 0;
            // The added 1 lets the count reach kMaxVoices itself, filling the pitch array to its
            // last element.
            chord.notes.count = static_cast<int16_t>(in.Byte() % (ChordNotes::kMaxVoices + 1));
            for (int i = 0; i < chord.notes.count; ++i)
                chord.notes.pitch[i] = static_cast<int16_t>(in.Byte() & 0x7F);
            const auto direction = static_cast<short>(static_cast<int>(in.Byte() % 3) - 1);
            const short melody = (in.Byte() & 1) ? static_cast<short>(in.Byte() & 0x7F) : -1;
            cc.makeChord(chord, direction, melody, static_cast<short>(in.Byte() % 10), 1 + in.Byte() % 6);
            Check(cc);
            // Checked after the call, so a note list that makeChord has changed must still fit its
            // array.
            if (chord.notes.count < 0 || chord.notes.count > ChordNotes::kMaxVoices)
                std::abort();
        }
    }
    return 0;
}
