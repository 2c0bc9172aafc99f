#pragma once
// The chord-tab page of the gallery: the play view over a tab of five chords (two rows)
// and of nineteen (four rows), each with a selected cell, and a held-buttons strip.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

inline constexpr int kChordTabsWidth = 620;
inline constexpr int kChordTabsHeight = 480;

void BuildChordTabs(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
