#pragma once
// The gallery's page of the effect choosers and the key-switch window, over engine doubles
// holding sample slots: choosers in one and in two rows (a slider effect, "Trill",
// "Transpose", a pseudo-effect and a disabled one), and the window over two groups of key
// switches.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

void BuildEditorEffects(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
