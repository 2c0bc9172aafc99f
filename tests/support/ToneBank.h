#pragma once
// Fixture banks that play a tone: a 16-bit mono wave from a function of the frame, and the
// minimal bank (one region over every key, root key 60, key tracking) holding it.
#include "FixtureBank.h"

#include "base/SoftSynth.h"
#include "sampler/ISampler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <thread>

namespace kvtest {

// A 16-bit mono wave as stored, from a function of the frame.
template<class Fn> std::string Wave16(uint32_t frames, Fn fn)
{
    std::string w;
    w.reserve(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(std::clamp(fn(i), -1.0, 1.0) * 32767.0));
        w.push_back(static_cast<char>(static_cast<uint16_t>(v) & 0xFF));
        w.push_back(static_cast<char>(static_cast<uint16_t>(v) >> 8));
    }
    return w;
}

// The minimal bank (one region over keys 0..127, root key 60, key tracking) with the
// wave given.
inline FixBankFile BankWithWave(const std::string& wave, const char* name = "Electric Test")
{
    FixBankFile f = MinimalBank(1);
    f.samples[0].wave = wave;
    f.infoName = name;
    return f;
}

inline std::string SineWave(double hz, uint32_t frames, double amplitude = 0.5)
{
    return Wave16(
        frames, [=](uint32_t i) { return amplitude * std::sin(2 * std::numbers::pi * hz * i / 44100.0); });
}

// A sampler's program loads on the bank's own thread: sends a probe note until it sounds,
// rendering one block through renderBlock after each try, then lets it go and renders
// until no voice is left. False when nothing played within twenty seconds (a loaded
// machine's bank thread may take its time).
template<class RenderBlock> bool WaitUntilPlayable(IZorvantaSamplerEngine& sampler, RenderBlock renderBlock, int key = 60)
{
    ISampler& pars = *sampler.GetISampler();
    const auto send = [&](int status, int data1, int data2) {
        const char msg[4] = {static_cast<char>(status), static_cast<char>(data1), static_cast<char>(data2), 0};
        sampler.ProcessEvent(msg, 0);
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        send(0x90, key, 100);
        const bool sounding = pars.GetPar(ISampler::kStatusVoices) > 0;
        send(0xB0, 120, 0);
        renderBlock();
        if (sounding) {
            for (int i = 0; i < 200 && pars.GetPar(ISampler::kStatusVoices) > 0; ++i)
                renderBlock();
            return pars.GetPar(ISampler::kStatusVoices) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace kvtest
