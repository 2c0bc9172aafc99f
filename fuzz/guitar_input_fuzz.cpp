// MIDI into one performance engine: the leading bytes set the knobs that shape the
// keyboard (play mode, keyboard range, zones, transposition, direct and loop modes,
// multizone layouts, echoes, dubbing), the rest is a run of 4-byte packets, each handed to
// the front door or straight to the dispatcher, or read as the arguments of a note start,
// a key release, a voice sent or a fretboard conversion, with timer steps and clock
// advances between them. Every packet the engine puts out must be one the sampler can
// take, and what the host filter lets through must be MIDI.
#include "FuzzKit.h"

#include "guitar/GuitarKnobs.h"
#include "guitar/HostMidi.h"
#include "guitar/IQBEngineHost.h"
#include "guitar/QBEngine.h"

#include <cstdlib>
#include <iterator>
#include <memory>

namespace {

class Host : public IQBEngineHost {
public:
    void OnCtrlChanged(int) override { }
    void OnOutput(const MXMidiPkt& pkt, unsigned long) override
    {
        // The engine's own statuses never leave it.
        if (pkt.mStatus < 0x80)
            std::abort();
        MXMidiPkt host = pkt;
        if (ToHostMidi(host) && host.mStatus < 0xF0
            && (host.mData1 > 127 || (host.Len() == 3 && host.mData2 > 127)))
            std::abort();
    }
    void OnIndicatorInfo(const unsigned long&) override { }
    long GetTick() const override { return static_cast<long>(msec); }
    int64_t GetMsec() const override { return msec; }
    unsigned long GetHMidiOut() const override { return 1; }
    long GetTPQ() const override { return 960; }
    int GetVeloP() const override { return 0; }
    int GetKeyP() const override { return 0; }
    long GetTimeP() const override { return 0; }
    int GetTempoIndexForTime(long) const override { return 0; }
    int GetTempoCount() const override { return 1; }
    bool GetTempoAt(int, long& time, int& tempo) const override
    {
        time = 0;
        tempo = 120;
        return true;
    }
    long MsecsToTicks(long msecs) const override { return msecs; }
    long TicksToMsecs(long ticks) const override { return ticks; }
    bool PutToRTBuf(const MXMidiPkt&, int) override { return true; }
    bool isAnyFxActive(int) const override { return false; }
    void OnEngineNotify(int, int) override { }
    void SetChordSafe(const Kord&) override { }

    int64_t msec = 0;
};

// The knobs the input's first bytes set, each to a value within its range.
constexpr long kSteered[] = {364, 693, 76, 77, 78, 99, 193, 318, 320, 321, 246, 248, 249, 1837, 1839, 11, 12,
    161, 1302, 1303, 265, 80, 81, 411, 1719, 326, 327, 330, 331, 334, 335, 338, 339, 340, 918, 919, 1345,
    1313, 1632, 1696, 1680, 1251, 1288, 1296, 1383, 1391, 620, 628, 695, 1387, 1388, 1389};
static_assert(std::size(kSteered) == 52, "the seeds write one value per steered knob");

struct Rig {
    Host host;
    CGuitarKnobs knobs {nullptr, nullptr};
    std::unique_ptr<CQBEngine> engine = std::make_unique<CQBEngine>();
    Rig() { engine->Init(&knobs, &host); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig* rig = new Rig;
    kvfuzz::Reader in(data, size);
    rig->knobs.ResetToDefaults();
    rig->engine->Init(&rig->knobs, &rig->host);
    for (long knob : kSteered) {
        const long lo = rig->knobs.GetMinKnobValue(knob);
        const long hi = rig->knobs.GetMaxKnobValue(knob);
        rig->knobs.p(knob, lo + static_cast<long>(in.U16()) % (hi - lo + 1), true, true);
    }
    while (in.Left() >= 4) {
        const uint32_t word = in.U32();
        const MXMidiPkt pkt(static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
            static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24));
        CQBEngine& e = *rig->engine;
        switch (pkt.mData3 & 7) {
        case 0:
            e.OnInput(pkt, false);
            break;
        case 1:
            e.OnMidiEvent(word);
            break;
        case 2:
            e.OnTimer();
            rig->host.msec += pkt.mData1;
            break;
        case 3:
            rig->knobs.p(
                kSteered[pkt.mStatus % std::size(kSteered)], static_cast<int8_t>(pkt.mData1), true, true);
            break;
        case 4: {
            // A note start with arguments in and out of their ranges.
            const int voice = static_cast<int>(pkt.mData3 >> 3) - 3;
            e.playVoiceOn(pkt.mStatus - 30, pkt.mData1 - 20, pkt.mStatus & 15, pkt.mData2 & 127, voice,
                pkt.mData2 >> 4, static_cast<int8_t>(pkt.mData2) % 9, pkt.mData1 % 7, -1, voice % 7 - 1,
                pkt.mData2 & 1, (pkt.mData1 & 1) != 0);
            break;
        }
        case 5:
            e.playKeyOff(pkt.mStatus - 30, pkt.mData1 & 1);
            break;
        case 6:
            e.sendVoice(pkt.mData1 & 1 ? 0x90 : 0x80, static_cast<int>(pkt.mStatus % 32) - 2, pkt.mData2);
            e.sendEchoVoice(pkt.mData2 & 1 ? 144 : 128, static_cast<int>(pkt.mStatus % 32) - 2, pkt.mData1);
            break;
        default: {
            int string = static_cast<int8_t>(pkt.mStatus) % 12;
            int fret = static_cast<int8_t>(pkt.mData1);
            e.Pitch2FretX(pkt.mData1 * 2 - 20, string, fret);
            e.Fret2PitchX(string, fret);
            e.Pitch2Fret(pkt.mData2 - 10, string, fret);
            SPlaybackEvent ev;
            e.countMultiZoneTransEx(static_cast<int8_t>(pkt.mStatus) % 11, pkt.mData3 >> 5, pkt.mData1,
                pkt.mData2 % 25 - 12, static_cast<int>(pkt.mStatus % 30) - 2, &ev);
            SPlaybackEvent out;
            e.NeckToKbd(
                SPlaybackEvent {static_cast<uint8_t>(pkt.mData1 % 5), pkt.mStatus, pkt.mData2, 90}, out);
            int pos = static_cast<int8_t>(pkt.mData2);
            e.correctPos(pos);
            e.bestPosition();
            break;
        }
        }
    }
    rig->engine->FullStop();
    return 0;
}
