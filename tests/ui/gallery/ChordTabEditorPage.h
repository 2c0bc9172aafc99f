#pragma once
// The chord-tab editor's page of the gallery: the editor opened from "EDIT..." over the
// Joystick panel on the fakes of the Joystick mode, with the play view's selected cell.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

inline constexpr int kChordTabEditorWidth = 900;
inline constexpr int kChordTabEditorHeight = 420;

void BuildChordTabEditor(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
