/*
 * Fills the shared pan, sine and LFO tables once and serves pan gains, table-driven sines and
 * cosines, and LFO increments. The trigonometric calls turn an angle into a position k, then fold
 * k into the quarter-cycle table by symmetry. The tables must be filled before a lookup, which
 * would otherwise read zeros.
 */
#include "sampler/SharedTables.h"

#include <cmath>
#include <numbers>

namespace Zorvanta {

float dMidiSinCosSineTable[config::kPanTableSize];
double dLargeSineTable[config::kLargeSineTableSize];
float Lfo::sLfoModSine[config::kLfoTableSize];
float Lfo::sLfoTriangle[config::kLfoTableSize];
std::atomic<int> Lfo::mSmpRate{config::kDefaultSampleRate};

namespace {

bool BuildTables() noexcept
{
    constexpr double pi = std::numbers::pi;
    for (int i = 0; i < config::kPanTableSize; ++i)
        dMidiSinCosSineTable[i] = static_cast<float>(std::sin(i * pi / 254.0));
    for (int i = 0; i < config::kLargeSineTableSize; ++i)
        dLargeSineTable[i] = std::sin(i * pi / 32768.0);
    // Pins the peak to exactly 1, whatever std::sin rounds to; CosineAt(0) reads this entry.
    dLargeSineTable[config::kLargeSineQuarter] = 1.0;
    for (int i = 0; i < config::kLfoTableSize; ++i) {
        Lfo::sLfoModSine[i] = static_cast<float>(std::sin(2.0 * pi * i / config::kLfoTableSize) + 1.0) * Lfo::mAmplitude;
        Lfo::sLfoTriangle[i] = Lfo::TriangleAt(i);
    }
    return true;
}

// Built while the program loads, so even code that never constructs a mixer sees them.
const bool gBuiltAtLoad = (EnsureSharedTables(), true);

inline int TablePosition(double x) noexcept
{
    // Keeps the conversion defined for any input; real callers stay inside 0..pi.
    if (!(std::fabs(x) < 1.0e9))
        return 0;
    return static_cast<int>(2.0 * (x / std::numbers::pi * 16384.0));
}

inline double SineAt(int k) noexcept
{
    const int m = k & 32767;
    // Past the quarter the table is read backwards: k = 24576 (3/4 pi) gives 16384 - 8192 = 8192,
    // which is sin(pi / 4).
    return m <= config::kLargeSineQuarter ? dLargeSineTable[m] : dLargeSineTable[config::kLargeSineQuarter - (k & 16383)];
}

inline double CosineAt(int k) noexcept
{
    const int m = k & 32767;
    return m <= config::kLargeSineQuarter ? dLargeSineTable[config::kLargeSineQuarter - m] : -dLargeSineTable[k & 16383];
}

} // namespace

void EnsureSharedTables() noexcept
{
    // The static local runs BuildTables once even when several threads arrive together; the others
    // wait for it.
    static const bool built = BuildTables();
    (void)built;
    (void)gBuiltAtLoad;
}

PanGains PanLaw(int pan) noexcept
{
    if (pan == config::kPanCentre)
        return {kMidiSinCosSin45, kMidiSinCosSin45};
    // Pan 0 reads entries 127 and 0, gains 1 and 0; the mask keeps a stray pan inside the table.
    return {dMidiSinCosSineTable[(127 - pan) & 127], dMidiSinCosSineTable[pan & 127]};
}

double fastSin(double x) noexcept { return SineAt(TablePosition(x)); }
double fastSin(double const* x) noexcept { return fastSin(*x); }
double fastCos(double x) noexcept { return CosineAt(TablePosition(x)); }
double fastCos(double const* x) noexcept { return fastCos(*x); }

double fastSinCos(double* cosine, double const* x) noexcept
{
    const int k = TablePosition(*x);
    *cosine = CosineAt(k);
    return SineAt(k);
}

std::uint32_t Lfo::IncrementFor(double hertz) noexcept
{
    const int rate = SampleRate();
    if (rate <= 0 || !(hertz >= 0.0))
        return 0;
    // One cycle is 2^28, so 5 Hz at 44100 Hz gives 30434.
    const double inc = hertz / rate * 8192.0 * 32768.0;
    return inc >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(inc);
}

} // namespace Zorvanta
