#pragma once
// The editor shell's page of the gallery: the macro-mode selector, the two rows of sampler
// tabs built from the layout tables (SETUP holding the setup panel, WAH wired to an
// unbound wah-wah controller) and the accent panel.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

inline constexpr int kEditorShellWidth = 820;
inline constexpr int kEditorShellHeight = 216;

void BuildEditorShell(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
