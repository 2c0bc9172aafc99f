#pragma once
// A small voice bench for oscillator tests: engine globals at a chosen rate, one channel
// articulation, a storage that only counts references, and notes over FakeDisk samples.
#include "FakeDisk.h"
#include "SignalKit.h"

#include "sampler/Articulation.h"
#include "sampler/Globals.h"
#include "sampler/Oscillator.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace kvtest {

// Holds a note's samples; counts the references the voices take and give back.
class CountingStorage final : public Zorvanta::ISamplerStorage {
public:
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }
    bool OpenDataBase(const char*, unsigned int, Zorvanta::IData**) override { return false; }
    void CloseDataBase() override { }
    bool LoadProgram(unsigned int, unsigned int) override { return false; }
    bool LoadProgram(int, int, unsigned int) override { return false; }
    int EnumItems(int, unsigned int, Zorvanta::IData**) override { return 0; }
    unsigned int GetItemID(int) override { return 0; }
    bool GetItemData(unsigned int, Zorvanta::IData**) override { return false; }
    bool SetItemData(unsigned int, unsigned int, void*) override { return false; }
    Zorvanta::PlayMe* QueryNote(unsigned int, unsigned int) override { return nullptr; }
    void* GetUser() override { return nullptr; }

    int refs = 0;
};

// A 16-bit mono sine of `hz` at 44100 Hz, `frames` long.
inline std::vector<std::uint8_t> SineWave(double hz, int frames, const WaveFormat& f = {16, false, 1})
{
    return MakeWave(
        f, frames, [hz](int i, int) { return 0.9 * std::sin(2 * std::numbers::pi * hz * i / 44100.0); });
}

struct VoiceBench {
    static constexpr int kBlock = 256;

    Zorvanta::_Globals globals;
    Zorvanta::_Articulation art;
    CountingStorage storage;
    std::vector<std::unique_ptr<FakeDisk>> disks;

    explicit VoiceBench(int kind = 1, float rate = 44100.0f)
        : globals(0, kind)
        , art(0, globals)
    {
        globals.SetSampleRate(rate);
        globals.Par2Smpl();
        globals.Stat2Smpl();
        globals.Par2Glob();
        art.Par2Art();
        art.Opt2Art();
        globals.mixer.BeginBlock(kBlock);
    }

    // A note of one layer over `wave`, streamed in cache-sized blocks or held whole.
    Zorvanta::PlayMe Note(const std::vector<std::uint8_t>& wave, const WaveFormat& f, bool streamed = true,
        std::uint32_t rate = 44100)
    {
        const std::uint32_t block
            = streamed ? Zorvanta::kStreamBlockBytes : static_cast<std::uint32_t>(wave.size());
        disks.push_back(std::make_unique<FakeDisk>(wave, block));
        Zorvanta::PlayMe note {};
        note.numLayers = 1;
        note.holder = &storage;
        note.layers[0]
            = MakeLayer(f, static_cast<int>(wave.size() / f.FrameBytes()), disks.back().get(), block, rate);
        return note;
    }

    static Zorvanta::ExtNote Record(int key, int velocity = 127, int frame = 0)
    {
        Zorvanta::ExtNote r;
        r.key = key;
        r.sampleKey = key;
        r.velocity = velocity;
        r.frame = frame;
        return r;
    }

    // Runs the oscillator for `blocks` blocks, collecting what it rendered (what it
    // mixed into the channel, its pan gains taken out again: one float a frame for a
    // mono layer, two for stereo); stops early when it ends. `ran` receives the blocks
    // run.
    std::vector<float> Run(Zorvanta::Oscillator& osc, int blocks, int channels = 1, int* ran = nullptr)
    {
        std::vector<float> out;
        int b = 0;
        for (; b < blocks; ++b) {
            globals.mixer.BeginBlock(kBlock);
            globals.mixer.WipeChannelBuffer();
            const Zorvanta::PanGains pan = Zorvanta::PanLaw(osc.Layer() ? static_cast<int>(osc.Layer()->pan) : 64);
            const int alive = osc.Run();
            const float* buf = globals.mixer.ChannelBuffer();
            for (int i = 0; i < kBlock; ++i)
                for (int c = 0; c < channels; ++c)
                    out.push_back(buf[2 * i + c] / (c == 0 ? pan.left : pan.right));
            if (!alive) {
                ++b;
                break;
            }
        }
        if (ran)
            *ran = b;
        return out;
    }
};

} // namespace kvtest
