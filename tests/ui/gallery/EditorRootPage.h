#pragma once
// The whole editor's page of the gallery: the 800 x 588 editor root over the engine
// doubles, in MIDI mode on the Chords page with the SETUP and TIMING panels open.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

inline constexpr int kEditorRootWidth = 800;
inline constexpr int kEditorRootHeight = 588;

void BuildEditorRoot(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
