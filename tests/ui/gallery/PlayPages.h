#pragma once
// The play-mode pages in the gallery at the size the editor shell gives them when its
// background images are missing (785 x 176): the MIDI Harmony page, the Pattern Harmony
// page with its looper view, and the Direct page inset 30 in its panel. The Harmony pages
// hang on an engine double behind a test site's proxy, as in the editor.

#include "ui/Pane.h"

#include <memory>
#include <vector>

namespace kvgallery {

void BuildPlayPages(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

} // namespace kvgallery
