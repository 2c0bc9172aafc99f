/*
 * Builds the pitch factor tables and the vibrato curve, then answers pitch queries from them with
 * at most two lookups and one multiplication. EnsurePitchTables must have run before a lookup;
 * gBuiltAtLoad sees to that during static initialisation, and code that may start sooner calls it
 * itself. After that the tables are only read.
 */
#include "sampler/PitchTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Zorvanta {

float pscSemiToFctr[config::kSemitoneTableSize];
float pscBndsToFctr[config::kBendTableSize];
std::int32_t sLfoCurve[config::kLfoTableSize + kLfoCurveRun];

namespace {

bool BuildTables() noexcept
{
    for (int i = 0; i < config::kSemitoneTableSize; ++i)
        pscSemiToFctr[i] = static_cast<float>(std::exp2((i + config::kSemitoneTableLow) / 12.0));
    for (int i = 0; i < config::kBendTableSize; ++i)
        pscBndsToFctr[i]
            = static_cast<float>(std::exp2((i - config::kSemitoneSteps) / (12.0 * config::kSemitoneSteps)));
    const double swing = (std::exp2(1.0 / 12.0) - 1.0) * config::kUnityStep;
    for (int i = 0; i < config::kLfoTableSize; ++i) {
        const double phase = 2.0 * std::numbers::pi * i / config::kLfoTableSize - std::numbers::pi / 2.0;
        sLfoCurve[i] = static_cast<std::int32_t>((std::sin(phase) + 1.0) * swing);
    }
    for (int i = 0; i < kLfoCurveRun; ++i)
        sLfoCurve[config::kLfoTableSize + i] = sLfoCurve[i];
    return true;
}

const bool gBuiltAtLoad = (EnsurePitchTables(), true);

} // namespace

void EnsurePitchTables() noexcept
{
    // A function-local static is initialised once, even when several threads arrive together, so
    // repeated calls cost only a check.
    static const bool built = BuildTables();
    (void)built;
    (void)gBuiltAtLoad;
}

float midiSemitonesToFactor(int s) noexcept
{
    if (s == 0)
        return 1.0f;
    s = std::clamp(s, config::kSemitoneTableLow, config::kSemitoneTableHigh);
    return pscSemiToFctr[s - config::kSemitoneTableLow];
}

float midiBendsToFactor(int b) noexcept
{
    if (b == 0)
        return 1.0f;
    // Key tracking over a wide key span plus both bends can leave the tables' range;
    // hold the total at its ends rather than read past them.
    b = std::clamp(b, config::kMinPitchBends, config::kMaxPitchBends);
    // Division truncates toward zero, so q and r share b's sign, and the step table covers both
    // signs. For b = -12288, q is -1 and r is -4096: semitone entry 95 times step entry 4096.
    const int q = b / config::kSemitoneSteps;
    const int r = b % config::kSemitoneSteps;
    if (r == 0)
        return pscSemiToFctr[q - config::kSemitoneTableLow];
    if (q == 0)
        return pscBndsToFctr[r + config::kSemitoneSteps];
    return pscSemiToFctr[q - config::kSemitoneTableLow] * pscBndsToFctr[r + config::kSemitoneSteps];
}

float midiBendsToFactor(int b, float f) noexcept
{
    return f * midiBendsToFactor(b);
}

} // namespace Zorvanta
