#pragma once
// The factory presets the engine bundle ships in its resources ("Presets.qbp"), so that the
// preset lists hold a few ready settings on first launch. Used by the build-time program
// that writes the bundle's factory files.

// [control] Writes the presets through the guitar presets master's own writer; false when
// the file cannot be written.
bool WriteFactoryPresets(const char* path);
