#include "SignalKit.h"
#include "SoftSynthKit.h"
#include "ToneBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

using Zorvanta::QelSoftSynth;

namespace {

// The object over two real samplers' factories and a bank of a 220 Hz tone on key 60,
// resumed offline (streamed blocks are waited for) at 44100 Hz in blocks of 512.
struct SoundRig {
    static constexpr int kBlock = 512;

    explicit SoundRig(int layout)
    {
        const std::string folder = kvtest::ToneBankFolder(folders);
        app.InitInstance();
        plugin::SoftSynthParts parts;
        parts.samplers = kvtest::RealSamplerFactories();
        auto scripted = std::make_unique<kvtest::ScriptedMidi>();
        midi = scripted.get();
        parts.midi = std::move(scripted);
        parts.worker = &worker;
        synth = new QelSoftSynth(std::move(parts));
        status = synth->Construct(false, 32, layout, folder.c_str());
        if (status != 0)
            return;
        synth->SetSampleRate(44100.0f);
        synth->SetBlockSize(kBlock);
        synth->SetCurrentProcessLevel(ZVSS_CPL_Offline);
        synth->Resume();
        outputs.assign(static_cast<size_t>(synth->NumChannels()), std::vector<float>(kBlock));
    }
    ~SoundRig() { synth->Destroy(); }

    // Renders frames; channel c of every block goes to the result's row c.
    std::vector<std::vector<float>> Render(int frames)
    {
        std::vector<std::vector<float>> rows(outputs.size());
        for (int done = 0; done < frames; done += kBlock) {
            std::vector<float*> buffers;
            for (auto& b : outputs) {
                std::fill(b.begin(), b.end(), 7.0f); // anything left unwritten shows
                buffers.push_back(b.data());
            }
            synth->ProcessReplacing(buffers.data(), kBlock);
            rendered += kBlock;
            for (size_t c = 0; c < outputs.size(); ++c)
                rows[c].insert(rows[c].end(), outputs[c].begin(), outputs[c].end());
        }
        return rows;
    }
    bool WaitUntilPlayable()
    {
        return kvtest::WaitUntilPlayable(*synth->Sampler(0), [this] { Render(kBlock); });
    }
    // The guitar engine writes pkt into its context at ms milliseconds on the next block's
    // clock (whole milliseconds from its run base). Returns the frame of the block that
    // time falls on.
    int EngineWritesInNextBlock(const MXMidiPkt& pkt, int64_t ms)
    {
        midi->onBlock = [this, pkt, ms](int) {
            Zorvanta::QelSoftSynthContext& context = *synth->GetContextObject();
            context.mCurrMsec = context.mRunBase + ms;
            context.OnOutput(pkt, context.GetHMidiOut());
            midi->onBlock = nullptr;
        };
        const double start = static_cast<double>(rendered) * 1000.0 / 44100.0;
        return static_cast<int>(std::floor((std::floor(start) + static_cast<double>(ms) - start) * 44.1));
    }

    kvtest::PluginFolders folders;
    kvtest::TestApp app;
    plugin::WorkerLauncher worker {[](const std::string&, const std::vector<std::string>&) { return true; }};
    kvtest::ScriptedMidi* midi = nullptr;
    QelSoftSynth* synth = nullptr;
    int status = -1;
    int64_t rendered = 0;
    std::vector<std::vector<float>> outputs;
};

size_t FirstSound(const std::vector<float>& v, double above = 1e-6)
{
    for (size_t i = 0; i < v.size(); ++i) {
        if (std::abs(v[i]) > above)
            return i;
    }
    return v.size();
}

} // namespace

TEST(QelSoftSynthSound, TheEnginesNotesSoundFromTheirFrameWithTheSamplesPitchUntilReleased)
{
    SoundRig rig(0);
    ASSERT_EQ(rig.status, 0);
    ASSERT_TRUE(rig.WaitUntilPlayable());

    const int at = rig.EngineWritesInNextBlock(MXMidiPkt(0x90, 60, 120), 10);
    auto on = rig.Render(8192);
    // About 10 ms (441 frames at 44100 Hz) into the block; the sampler starts notes on a
    // grid of four frames, and the tone's first sample is 0.
    EXPECT_GT(at, 441 - 45);
    EXPECT_NEAR(static_cast<double>(FirstSound(on[0])), (at & ~3) + 1, 1.0);
    EXPECT_EQ(FirstSound(on[1]), FirstSound(on[0]));
    EXPECT_GT(kvtest::Peak(on[0], 1024, 8192), 0.05);
    EXPECT_NEAR(kvtest::CrossingHz(on[0], 1024, 8192), 220.0, 1.5);

    rig.EngineWritesInNextBlock(MXMidiPkt(0x80, 60, 0), 0);
    auto off = rig.Render(8192);
    EXPECT_LT(kvtest::Peak(off[0], 4096, 8192), 1e-5);
    EXPECT_EQ(rig.synth->Sampler(0)->GetISampler()->GetPar(ISampler::kStatusVoices), 0);
}

TEST(QelSoftSynthSoundThreads, APacketPutFromAnotherThreadSoundsFromTheNextBlocksFirstFrame)
{
    SoundRig rig(0);
    ASSERT_EQ(rig.status, 0);
    ASSERT_TRUE(rig.WaitUntilPlayable());
    std::thread editor([&] { rig.synth->PutToRTBuf(MXMidiPkt(0x90, 67, 120), 0); });
    editor.join();
    auto on = rig.Render(8192);
    EXPECT_LE(FirstSound(on[0]), 2u);
    EXPECT_NEAR(kvtest::CrossingHz(on[0], 1024, 8192), 220.0 * std::pow(2.0, 7.0 / 12.0), 2.0);
}

TEST(QelSoftSynthSound, WithSeveralOutputsOnlyTheInstrumentsChannelCarriesTheSound)
{
    struct Case {
        int layout;
        std::vector<int> sounding; // host channels that carry the note; the others are silent
    };
    for (const Case& c : {Case {4, {0}}, Case {20, {0, 1}}, Case {2, {0}}}) {
        SCOPED_TRACE(c.layout);
        SoundRig rig(c.layout);
        ASSERT_EQ(rig.status, 0);
        ASSERT_TRUE(rig.WaitUntilPlayable());
        ASSERT_EQ(rig.synth->InstrumentChannels(), 1);
        rig.EngineWritesInNextBlock(MXMidiPkt(0x90, 60, 120), 0);
        auto out = rig.Render(4096);
        for (size_t ch = 0; ch < out.size(); ++ch) {
            const bool sounds = std::find(c.sounding.begin(), c.sounding.end(), static_cast<int>(ch)) != c.sounding.end();
            if (sounds) {
                EXPECT_GT(kvtest::Peak(out[ch], 512), 0.05) << ch;
            } else {
                EXPECT_EQ(kvtest::Peak(out[ch]), 0.0) << ch;
            }
        }
        if (c.layout == 20) {
            EXPECT_EQ(out[0], out[1]); // one channel, both sides at 0.707
        }
    }
}
