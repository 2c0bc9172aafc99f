#pragma once
// The knob numbers of the per-channel MIDI set-up the engine keeps in step with the
// knobs: the switch of each row, and per row and channel the knob of its value (-1 in
// the knob: nothing sent). Rows: bank, program, volume, pan, chorus, reverb, fine tune.
// Exported under these names, like the engine's other knob tables.
extern "C" const long midiParamOn[7];
extern "C" const long midiParam[7][16];
