#pragma once
// The chord-tab editor's page of the gallery: the editor open below the play view, over
// the Joystick mode's doubles, on a tab of a few chords at transposition 2 with a
// selected cell.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

inline constexpr int kChordTabEditorWidth = 800;
inline constexpr int kChordTabEditorHeight = 480;

void BuildChordTabEditor(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
