#pragma once
// The factory presets the engine bundle ships in its resources ("Presets.qbp"), so that the
// preset lists hold a few ready settings on first launch. Used by the build-time program
// that writes the bundle's factory files.

#include <vector>

struct FactorySetting {
    long knob;
    long value;
};

// The humanising the factory defaults ship, also the humaniser preset "Natural Player":
// the knobs of the humaniser preset type only (its master switch, knob 1251, is none).
const std::vector<FactorySetting>& NaturalPlayer();

// [control] Writes the presets through the guitar presets master's own writer; false when
// the file cannot be written.
bool WriteFactoryPresets(const char* path);
