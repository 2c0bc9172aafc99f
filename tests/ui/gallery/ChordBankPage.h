#pragma once
// The user chord bank editor's page of the gallery: the editor over the engine doubles, a
// bank of a few chords and a library of two banks, on a chord of the bank with a changed
// fret in the Compare state.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

inline constexpr int kChordBankWidth = 664;
inline constexpr int kChordBankHeight = 442;

void BuildChordBank(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
