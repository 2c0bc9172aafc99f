// A bank the creator made, played by the engine library at the bank's rate.
#include "../engine/EngineLibraryKit.h"
#include "CreatorKit.h"

#include "bankdb/SDB.h"
#include "bankdb/SDBRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The peak and the pitch of key 60 from the rig's first instrument.
struct Played {
    double peak = 0, hz = 0;
};

Played PlayKey60(kvtest::EngineRig& rig, double rate)
{
    Played p;
    if (!rig.engine || rig.guitar->GetNumInstruments() != 1)
        return p;
    rig.guitar->SetCurrentInstrument(0);
    if (!rig.WaitUntilPlayable())
        return p;
    rig.Send(0x90, 60, 127);
    const std::vector<float> out = rig.Render(16384);
    p.peak = kvtest::Peak(out, 4096);
    p.hz = kvtest::CrossingHz(out, 4096, out.size(), rate);
    return p;
}

int16_t WaveAt(const uint8_t* wave, uint32_t frame)
{
    int16_t v;
    std::memcpy(&v, wave + 2 * frame, 2);
    return v;
}

} // namespace

TEST(MadeBankPlayback, TheEngineAt48kHzFindsTheNewBankAndPlaysItAtTheSourcesPitchAndLevel)
{
    kvtest::CreatorRig maker;
    ASSERT_EQ(maker.Analyse(kvtest::SineBank(), "Kavel4.zvs"), 0);
    ASSERT_EQ(maker.Create(48000), 0);
    const std::string made = kvtest::ReadFileBytes(maker.target("Kavel4_0BB80.zvn"));

    // Its loop still spans whole periods of the resampled tone, so it joins seamlessly.
    {
        Zorvanta::CSDB db;
        ASSERT_TRUE(db.Open(maker.target("Kavel4_0BB80.zvn").c_str(), Zorvanta::kSDBTagInstalled, false));
        const auto* note = db.GetNoteByType(nullptr, Zorvanta::kSDBSample);
        ASSERT_NE(note, nullptr);
        Zorvanta::CSDBISampleEUWave s(note->id);
        ASSERT_TRUE(db.ReadNote(&s));
        ASSERT_EQ(s.m_info.cLayerLoops, 1u);
        const auto& loop = s.m_info.pLayerLoops[0];
        const double period = 200.0 * 48000.0 / 44100.0;
        EXPECT_NEAR((loop.end - loop.start) / period, 180.0, 0.01);
        // Within two frames' change of the tone: each end is rounded to a frame, and the
        // wave advances by the truncated increment while the loop scales by the factor.
        const double step = 0.5 * 32767 * 2 * 3.14159265 / period;
        EXPECT_LT(std::abs(WaveAt(s.m_info.pWave, loop.end) - WaveAt(s.m_info.pWave, loop.start)), 2 * step);
    }

    kvtest::EngineRig original(kvtest::SineBank(kvtest::FourCC("WVEU")));
    const Played before = PlayKey60(original, 44100.0);
    kvtest::EngineRig rig(
        [&](const std::string& folder) { kvtest::WriteFileBytes(folder + "Kavel4_0BB80.zvn", made); }, 48000.0f);
    const Played after = PlayKey60(rig, 48000.0);

    ASSERT_GT(before.peak, 0.1);
    EXPECT_NEAR(after.hz, 220.5, 0.5);
    EXPECT_NEAR(before.hz, 220.5, 0.5);
    EXPECT_NEAR(20 * std::log10(after.peak / before.peak), 0.0, 0.1);
}
