#pragma once
// Tables and fast functions that the mixer, the equalisers and the wah-wah share: the pan
// law, the LFO tables, and a table-driven sine and cosine for the filter designs.
//
// The tables are filled once, before main or by the first constructor of a mixer, filter
// or wah that needs them (EnsureSharedTables), never on the audio thread. After that they
// are read-only and any thread may read them.
#include "sampler/Config.h"

#include <atomic>
#include <cstdint>

namespace Zorvanta {

// [any] Fills the tables when that has not happened yet; cheap after the first call.
void EnsureSharedTables() noexcept;

// Pan law: entry i = sin(i * pi / 254), a quarter cycle over 0..127.
extern float dMidiSinCosSineTable[config::kPanTableSize];
// The centre gain, pi/4 in single precision (slightly louder than the neighbours).
inline constexpr float kMidiSinCosSin45 = 0.78539818f;

// [any] Pan gains for MIDI pan p (0 full left, 127 full right, 64 centre).
struct PanGains {
    float left;
    float right;
};
PanGains PanLaw(int pan) noexcept;

// Quarter-cycle sine, entry i = sin(i * pi / 32768), i = 0..16384.
extern double dLargeSineTable[config::kLargeSineTableSize];

// [any] Table sine and cosine for 0 <= x < pi (radians), resolution pi / 32768. Outside
// that range they repeat with period pi, so the sine is never negative.
double fastSin(double x) noexcept;
double fastSin(double const* x) noexcept;
double fastCos(double x) noexcept;
double fastCos(double const* x) noexcept;
// [any] Returns the sine and writes the cosine, from one table position.
double fastSinCos(double* cosine, double const* x) noexcept;

// One LFO of an effect unit. The phase is a 32-bit accumulator where 2^28 is one cycle;
// the table index is bits 15 to 27 of phase + phase offset.
struct Lfo {
    float depth = 0.0f;           // depth in use (tremolo: counter / 254)
    std::int32_t depthTarget = 0; // 0..128; the chorus LFOs use it as their raw depth
    std::int32_t depthCounter = 0;
    std::int32_t off = 0;
    std::uint32_t phase = 0;
    std::uint32_t phaseOffset = 0;
    std::uint32_t increment = 0;  // added every frame

    std::uint32_t Index() const noexcept
    {
        return ((phase + phaseOffset) >> config::kLfoPhaseShift) & config::kLfoTableMask;
    }

    // (2^(1/12) - 1) * 32768: one semitone of pitch modulation at full swing.
    static constexpr float mAmplitude = static_cast<float>((1.0594630943592953 - 1.0) * 32768.0);
    // Entry i = (sin(2 pi i / 8192) + 1) * mAmplitude.
    static float sLfoModSine[config::kLfoTableSize];
    // Entry i = i / 409600 rising to 0.01 at 4096, then falling back.
    static float sLfoTriangle[config::kLfoTableSize];
    // [any] Entry `index` (0..kLfoTableSize - 1) of sLfoTriangle, computed (the table is
    // built from it): for a search that would read scattered entries, a division costs
    // less than the cache misses.
    static float TriangleAt(int index) noexcept
    {
        constexpr int half = config::kLfoTableSize / 2;
        // A product for the quotient by 409600: for these whole numbers the two differ by
        // far less than their distance to a float's rounding boundary, so the floats are
        // the same, and a product costs a fraction of a division.
        constexpr double kStep = 1.0 / 409600.0;
        return static_cast<float>((index < half ? index : config::kLfoTableSize - index) * kStep);
    }

    // The LFOs' sample rate, by which LFO frequencies become increments and the chorus
    // depth becomes samples. 44100 until the sampler sets its rate.
    // [control] set while not processing; [any] read.
    static void SetSampleRate(int rate) noexcept { mSmpRate.store(rate, std::memory_order_relaxed); }
    static int SampleRate() noexcept { return mSmpRate.load(std::memory_order_relaxed); }
    // [any] Phase increment per frame for `hertz` at the LFO sample rate.
    static std::uint32_t IncrementFor(double hertz) noexcept;

private:
    static std::atomic<int> mSmpRate;
};

} // namespace Zorvanta
