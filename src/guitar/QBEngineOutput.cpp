// The output end of a performance engine: every packet it makes leaves through out, to
// the host. The shaping of the chain (channel transforms, dubbing, velocity curves), the
// voice queue, controllers and noises are not built yet: packets leave as they are made.
#include "guitar/QBEngine.h"

#include "guitar/IQBEngineHost.h"

#include <algorithm>

CQBEngine::MidiMeterT CQBEngine::gmidiin[16];
CQBEngine::MidiMeterT CQBEngine::gmidiout[16];

void CQBEngine::meter(MidiMeterT* meters, const MXMidiPkt& pkt)
{
    const int v = pkt.Len() == 2 ? pkt.mData1 : pkt.mData2;
    MidiMeterT& m = meters[pkt.mStatus & 0x0F];
    m.active.store(1, std::memory_order_relaxed);
    const int16_t level = static_cast<int16_t>(5 * v / 127 + 1);
    if (level > m.level.load(std::memory_order_relaxed))
        m.level.store(level, std::memory_order_relaxed);
}

void CQBEngine::out(const MXMidiPkt& pkt, unsigned long stamp)
{
    if ((pkt.mStatus & 0xF0) <= 0xE0)
        meter(gmidiout, pkt);
    if (gHost)
        gHost->OnOutput(pkt, stamp);
}

void CQBEngine::writePacket_(MXMidiPkt& pkt, unsigned long stamp)
{
    out(pkt, stamp);
}

void CQBEngine::writePacket(MXMidiPkt& pkt, unsigned long stamp)
{
    writePacket_(pkt, stamp);
}

void CQBEngine::send3(int status, int d1, int d2, unsigned long stamp)
{
    MXMidiPkt pkt(static_cast<uint8_t>(status), static_cast<uint8_t>(std::clamp(d1, 0, 127)),
        static_cast<uint8_t>(std::clamp(d2, 1, 127)));
    writePacket(pkt, stamp);
}

void CQBEngine::sendWahWah(int value)
{
    for (int ch = 0; ch < 16; ++ch)
        out(MXMidiPkt(static_cast<uint8_t>(0xB0 | ch), 95, static_cast<uint8_t>(std::clamp(value, 0, 127))),
            gHost ? gHost->GetHMidiOut() : 0);
}

void CQBEngine::sendExpression(int value)
{
    for (int ch = 0; ch < 16; ++ch)
        out(MXMidiPkt(static_cast<uint8_t>(0xB0 | ch), 11, static_cast<uint8_t>(std::clamp(value, 0, 127))),
            gHost ? gHost->GetHMidiOut() : 0);
}

void CQBEngine::sendWahWah(bool)
{
    // Not built yet: the sampler's wah stays as it is.
}

void CQBEngine::FretNoiseOn(int)
{
    // Not built yet: no fret noise.
}

int CQBEngine::fx2harmonics(int fx)
{
    static constexpr int kMap[7] = {0, 2, 3, 1, 6, 5, 4};
    return fx >= 1 && fx <= 6 ? kMap[fx] : 0;
}
