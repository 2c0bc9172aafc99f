#pragma once
// The Solo and chord-mode pages of both play-mode families in the gallery, at the size the
// editor shell gives them when its background images are missing (785 x 176), on an
// engine double whose values select an item in every control.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

// One column of pages, to fit the test server's screen: the two Solo pages, then the
// MIDI chord-mode pages, then the Pattern ones.
inline constexpr int kModePagesWidth = 845;
inline constexpr int kSoloPagesHeight = 440;
inline constexpr int kChordModePagesHeight = 646;

void BuildSoloPages(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);
void BuildMidiChordModePages(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);
void BuildPatternChordModePages(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
